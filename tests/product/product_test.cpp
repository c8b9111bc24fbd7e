// The app-data folder, the names formed from the product name, the atomic write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/process.h"
#include "util/build_settings.h"
#include "product/product.h"
#include "support/temp_dir.h"

namespace zavrin {
namespace {

// The file is read as raw bytes in one go. A file that cannot be opened yields an empty string
// rather than an error, so a match with non-empty text also proves that the file is there.
std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Unsets the three variables for the life of the object and puts the old state back at the end.
// The environment belongs to the whole process, so a leftover value would reach later tests; the
// destructor also runs when an ASSERT leaves a test early.
struct EnvGuard {
  EnvGuard() {
    for (const char* name : {"APPDATA", "XDG_CONFIG_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      // The value is copied before the unsetenv, since the pointer from getenv need not survive a
      // change to the environment. Unset is stored as nullopt, apart from set but empty.
      saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
      ::unsetenv(name);
    }
  }
  ~EnvGuard() {
    for (auto& [name, value] : saved) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// The home folder of the user database, as the last absolute choice.
std::filesystem::path database_home() {
  // The lookup goes by user id and does not depend on HOME. An id without an entry gives null and
  // so an empty path.
  struct passwd* pw = ::getpwuid(::getuid());
  return pw && pw->pw_dir ? std::filesystem::path(pw->pw_dir) : std::filesystem::path();
}

TEST(AppDataDir, EnvironmentOrder) {
  // All three start unset. Each step then adds a stronger variable and leaves the weaker ones set,
  // so the checks show APPDATA beating XDG_CONFIG_HOME, and that beating HOME.
  EnvGuard guard;
  ASSERT_FALSE(database_home().empty());
  EXPECT_EQ(app_data_dir(), database_home() / ".config" / "Zavrin") << "HOME unset: the user database's home";
  ::setenv("HOME", "/home/u", 1);
  // Only a home folder gets .config added; the other two variables name the folder that holds
  // Zavrin directly.
  EXPECT_EQ(app_data_dir(), std::filesystem::path("/home/u/.config/Zavrin"));
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(app_data_dir(), std::filesystem::path("/cfg/Zavrin"));
  ::setenv("APPDATA", "/data/\xff", 1);  // taken as it is, not required to be UTF-8
  EXPECT_EQ(app_data_dir(), std::filesystem::path("/data/\xff/Zavrin"));
}

// An empty or relative value would put the app data, and the Updates folder that
// is removed whole, in whatever folder the program was started from.
TEST(AppDataDir, EmptyAndRelativeValuesArePassedOver) {
  EnvGuard guard;
  struct Case {
    const char* appdata;  // nullptr: unset
    const char* config;
    const char* home;
    std::filesystem::path expected;  // empty: the database's home/.config/Zavrin
  };
  const std::vector<Case> cases = {
      {"", "", "/home/u", "/home/u/.config/Zavrin"},
      {"data", "cfg", "/home/u", "/home/u/.config/Zavrin"},
      {".", "./cfg", "/home/u", "/home/u/.config/Zavrin"},
      {"", "/cfg", "/home/u", "/cfg/Zavrin"},
      {"rel", nullptr, "", {}},
      {nullptr, nullptr, "home/u", {}},
      {nullptr, "", "~", {}},
  };
  for (const Case& c : cases) {
    // Each row sets or unsets all three, so nothing carries over from the row before.
    for (auto [name, value] : {std::pair{"APPDATA", c.appdata}, {"XDG_CONFIG_HOME", c.config}, {"HOME", c.home}}) {
      if (value) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    }
    // In the row "data", "cfg", "/home/u" both relative values are skipped and HOME decides. With
    // "~" as HOME nothing usable is left: it is not expanded, so the database's home is expected.
    const std::filesystem::path want = c.expected.empty() ? database_home() / ".config" / "Zavrin" : c.expected;
    const std::filesystem::path got = app_data_dir();
    EXPECT_EQ(got, want) << (c.appdata ? c.appdata : "-") << " " << (c.config ? c.config : "-") << " " << c.home;
    EXPECT_TRUE(got.is_absolute());
  }
}

TEST(ProductNames, FormedFromTheBuildSettings) {
  EXPECT_EQ(product_name_lower(), "zavrin");
  EXPECT_EQ(app_id(), std::string(build::maker_prefix) + ".zavrin");
  EXPECT_EQ(website_url(), std::string(build::maker_site) + "/zavrin");
  EXPECT_TRUE(app_id().ends_with(".zavrin"));
}

TEST(WriteFileAtomic, CreatesFoldersAndReplaces) {
  test::TempDir dir;
  const auto target = dir.path() / "a" / "b" / "state.json";
  ASSERT_TRUE(write_file_atomic(target, "one").ok());
  EXPECT_EQ(read_text(target), "one");
  // The folders it makes and the file are the user's alone.
  for (const auto& made : {dir.path() / "a", dir.path() / "a" / "b", target}) {
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, made == target ? 0600u : 0700u) << made;
  }
  ASSERT_TRUE(write_file_atomic(target, "two, longer").ok());
  EXPECT_EQ(read_text(target), "two, longer");
  // With process id 42 the name would be .state.json.42.tmp. After a successful write nothing is
  // left under it.
  EXPECT_EQ(atomic_temp_path(target).filename().string(),
            ".state.json." + std::to_string(current_process_id()) + ".tmp");
  EXPECT_FALSE(std::filesystem::exists(atomic_temp_path(target)));
}

TEST(WriteFileAtomic, BareFileNameGoesToTheWorkingFolder) {
  test::TempDir dir;
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  auto done = write_file_atomic("plain.json", "{}");
  // The working folder is shared by the whole process, so it is restored before the ASSERT, which
  // could otherwise return with it still changed.
  std::filesystem::current_path(here);
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(read_text(dir.path() / "plain.json"), "{}");
}

TEST(WriteFileAtomic, FailedRenameKeepsTheTargetAndTheTemporaryFile) {
  test::TempDir dir;
  // A folder with something in it cannot be replaced by a file.
  const auto target = dir.path() / "state.json";
  std::filesystem::create_directories(target / "inside");
  auto done = write_file_atomic(target, "new");
  ASSERT_FALSE(done.ok());
  EXPECT_NE(done.error().code, 0);
  EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
  // The new text is complete under the temporary name: the writing was done and only the rename
  // failed.
  EXPECT_EQ(read_text(atomic_temp_path(target)), "new");
  // The next write with the same process id replaces the stale temporary file.
  std::filesystem::remove_all(target);
  ASSERT_TRUE(write_file_atomic(target, "newer").ok());
  EXPECT_EQ(read_text(target), "newer");
  EXPECT_FALSE(std::filesystem::exists(atomic_temp_path(target)));
}

TEST(WriteFileAtomic, NeverWritesThroughALinkAtTheTemporaryName) {
  test::TempDir dir;
  const auto target = dir.path() / "window.json";
  const auto elsewhere = dir.path() / "elsewhere.txt";
  std::ofstream(elsewhere) << "keep";
  std::filesystem::create_symlink(elsewhere, atomic_temp_path(target));
  ASSERT_TRUE(write_file_atomic(target, "{\"x\":1}").ok());
  EXPECT_EQ(read_text(elsewhere), "keep");
  EXPECT_EQ(read_text(target), "{\"x\":1}");
  // read_text follows links, so equal text alone would not rule out that the link itself had been
  // renamed onto the target.
  EXPECT_FALSE(std::filesystem::is_symlink(target));
}

TEST(WriteFileAtomic, FolderThatCannotBeMadeIsAnError) {
  test::TempDir dir;
  std::ofstream(dir.path() / "plain") << "a file where a folder should be";
  auto done = write_file_atomic(dir.path() / "plain" / "Zavrin" / "state.json", "x");
  ASSERT_FALSE(done.ok());
  EXPECT_NE(done.error().code, 0);
  EXPECT_EQ(read_text(dir.path() / "plain"), "a file where a folder should be");
}

TEST(WriteFileAtomic, UnwritableFolderIsAnError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  test::TempDir dir;
  // Without write permission no entry can be created. Execute stays, so that the exists check
  // below can look the name up instead of failing on permissions.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  auto done = write_file_atomic(dir.path() / "state.json", "x");
  EXPECT_FALSE(done.ok());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "state.json"));
}

}  // namespace
}  // namespace zavrin
