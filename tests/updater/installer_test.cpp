#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/process.h"
#include "updater/download.h"
#include "updater/installer.h"
#include "updater/record.h"

namespace zavrin {
namespace {

namespace fs = std::filesystem;

class Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zavrin it's here " + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    init_updater_record({}, std::nullopt, dir_ / "Updates");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(Installer, NothingReadyStartsNothing) {
  EXPECT_FALSE(start_installer(false));
  EXPECT_FALSE(start_installer(true));
}

TEST_F(Installer, AFileChangedAfterItsCheckIsNotStarted) {
  fs::path installer = dir_ / "Zavrin-2.1.run";
  std::ofstream(installer) << "#!/bin/sh\nexit 0\n";
  auto digest = file_sha512_base64(installer);
  ASSERT_TRUE(digest.ok());
  set_update_ready(installer, "2.1", *digest);
  std::ofstream(installer, std::ios::app) << "echo tampered\n";
  EXPECT_FALSE(start_installer(false));
  // One attempt per ready update: the quit does not try again.
  EXPECT_FALSE(start_installer(false));
}

TEST_F(Installer, HelperPassesPathAndArgumentsUnchanged) {
  // A path with a quote, spaces and a dollar sign reaches the installer as one argument.
  fs::path installer = dir_ / "a 'quoted' $HOME installer.run";
  fs::path out = dir_ / "args.txt";
  std::ofstream(installer) << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n";
  fs::permissions(installer, fs::perms::owner_all);
  // A process id that does not exist: the helper does not wait.
  auto argv = installer_helper_argv(2147483646u, installer, installer_arguments(true));
  ProcessOptions opts;
  opts.timeout = std::chrono::milliseconds(10000);
  auto r = run_process(argv, opts);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  std::ifstream in(out);
  std::string line;
  std::vector<std::string> got;
  while (std::getline(in, line)) got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{installer.string(), "--updated", "/S", "--force-run"}));
  EXPECT_EQ(installer_arguments(false), (std::vector<std::string>{"--updated", "/S"}));
}

}  // namespace
}  // namespace zavrin
