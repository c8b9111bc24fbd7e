// Child processes, folders and system facts of the platform layer.
#include <fcntl.h>
#include <sys/resource.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "support/fake_world.h"
#include "support/wait.h"
#include "platform/fatal_signal.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace zavrin::test {
namespace {

// Runs small real programs through run_process and start_detached, then checks the folder and
// system lookups and the text edit done by mark_record_text. The process tests judge by exit code,
// signal, captured output and elapsed time, or by a file that the child leaves in a temporary
// folder. The folder tests pass in their own environment lookup, so the results do not depend on
// the user's settings. Where a child outlives the call, wait_until polls for its file.
TEST(Process, ArgumentsArriveVerbatimWithoutAShell) {
  ProcessOptions o;
  o.capture_stdout = true;
  // printf repeats its format for each argument, so every argument ends in a bar and the empty
  // last one shows as the second of the two closing bars. A shell would have run "$(id)" and split
  // at the semicolon.
  auto r = run_process({"printf", "%s|", "a b", "$(id)", "x;y", "'q'", ""}, o);
  ASSERT_TRUE(r.started);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "a b|$(id)|x;y|'q'||");
}

TEST(Process, ExitCodeSignalAndMissingProgram) {
  auto r = run_process({"sh", "-c", "exit 3"});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 3);
  r = run_process({"sh", "-c", "kill -TERM $$"});
  // A child ended by a signal has no exit code: -1 stands in its place and the signal number is
  // given separately.
  EXPECT_EQ(r.exit_code, -1);
  EXPECT_EQ(r.signal, 15);
  r = run_process({"zavrin-no-such-program-here"});
  EXPECT_FALSE(r.started);
  // An empty command names no program, so nothing is started.
  EXPECT_FALSE(run_process({}).started);
}

TEST(Process, TimeOutKillsTheChild) {
  ProcessOptions o;
  o.timeout = std::chrono::milliseconds(200);
  auto t0 = std::chrono::steady_clock::now();
  auto r = run_process({"sleep", "30"}, o);  // a child that outlasts the time-out
  // The limit lies far above the 200 ms time-out but below the 30 s sleep, so it holds on a slow
  // machine and still shows that the child was not waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  EXPECT_TRUE(r.timed_out);
  // 9 is SIGKILL, which a child can't catch or ignore.
  EXPECT_EQ(r.signal, 9);
}

TEST(Process, TimeOutCanLeaveTheChildRunning) {
  TempDir t;
  auto marker = t.path() / "done";
  ProcessOptions o;
  o.timeout = std::chrono::milliseconds(100);
  // The call still returns at the time-out, but the child goes on and creates its marker about a
  // second after it began.
  o.on_timeout = OnTimeout::Leave;
  // The child outlasts the time-out, then leaves its mark.
  auto r = run_process({"sh", "-c", "sleep 1; touch \"$0\"", marker.string()}, o);
  EXPECT_TRUE(r.timed_out);
  wait_until([&] { return std::filesystem::exists(marker); });
  EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(Process, OutputOfAChildWhoseDescendantKeepsThePipe) {
  ProcessOptions o;
  o.capture_stdout = true;
  o.timeout = std::chrono::milliseconds(3000);
  auto t0 = std::chrono::steady_clock::now();
  // The descendant holds the pipe open for 5 s after the child exits.
  auto r = run_process({"sh", "-c", "echo hi; sleep 5 & exit 0"}, o);
  // Less than both the 3 s time-out and the 5 s sleep: the call has to return once the child
  // itself exits, not when the pipe closes.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "hi\n");
}

TEST(Process, DetachedStartHasItsOwnSessionAndNoInheritedDescriptors) {
  TempDir t;
  auto out = t.path() / "out";
  int leaked = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC: would be inherited
  ASSERT_GE(leaked, 3);
  // And one far above the old limit of 1024, where the soft limit allows it.
  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  // Raises the soft limit so that descriptor 4500 can exist; where the hard limit forbids it, dup2
  // fails with -1 and only the low descriptor is tested.
  if (limit.rlim_cur < 5000 && limit.rlim_max >= 5000) {
    limit.rlim_cur = 5000;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  // A descriptor made by dup2 has no close-on-exec flag, so this one would be inherited as well.
  int high = ::dup2(leaked, 4500);
  // The child writes to a second name and renames it at the end, so once the file appears it is
  // complete. Field 6 of the stat file is the session id, and the first line reads "pid session",
  // followed by one open descriptor per line.
  std::string script = "sid=$(cut -d' ' -f6 /proc/$$/stat); echo \"$$ $sid\" > \"$0.tmp\"; "
                       "ls /proc/$$/fd >> \"$0.tmp\"; mv \"$0.tmp\" \"$0\"";
  ASSERT_TRUE(start_detached({"sh", "-c", script, out.string()}));
  wait_until([&] { return std::filesystem::exists(out); });
  ::close(leaked);
  if (high >= 0) ::close(high);
  std::string text = read_file(out);
  ASSERT_FALSE(text.empty());
  auto lines = lines_of(text);
  std::string sid = lines[0].substr(lines[0].find(' ') + 1);
  EXPECT_NE(sid, std::to_string(::getsid(0)));  // a session of its own, not ours
  // Starts at 1 to skip the line with the process and session ids.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_NE(lines[i], std::to_string(leaked)) << "inherited descriptor";
    EXPECT_NE(lines[i], "4500") << "inherited high descriptor";
  }
  EXPECT_FALSE(start_detached({"zavrin-no-such-program-here"}));
}

TEST(Folders, UserDirsDownloadEntry) {
  struct Case {
    const char* text;
    // Empty when the text gives no usable folder.
    std::optional<std::string> dir;
  };
  // The last valid entry wins, escaped quotes are resolved, and a path must be absolute once $HOME
  // is replaced. "$HOMEX" is another variable, so it is not read as $HOME followed by an X.
  const Case cases[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", "/home/anna/Downloads"},
      {"# comment\nXDG_MUSIC_DIR=\"$HOME/M\"\n  XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"  \n",
       "/home/anna/Téléchargements"},
      {"XDG_DOWNLOAD_DIR=\"/data/dl\"\nXDG_DOWNLOAD_DIR=\"/data/dl2\"", "/data/dl2"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/with \\\"quote\\\"\"", "/home/anna/with \"quote\""},
      {"XDG_DOWNLOAD_DIR=\"relative/dir\"", std::nullopt},
      {"XDG_DOWNLOAD_DIR_X=\"/x\"", std::nullopt},
      {"", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOMEX/y\"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_user_dirs_download(c.text, "/home/anna"), c.dir) << c.text;
}

TEST(Folders, DownloadsFolderFromUserDirsElseHome) {
  TempDir t;
  std::map<std::string, std::string> env = {{"HOME", (t.path() / "home").string()},
                                            {"XDG_CONFIG_HOME", (t.path() / "cfg").string()}};
  // Reads the map by reference, so the erase further down takes effect without a new lookup.
  EnvLookup lookup = [&](std::string_view n) -> std::optional<std::string> {
    auto it = env.find(std::string(n));
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  EXPECT_EQ(downloads_folder(lookup), t.path() / "home" / "Downloads");
  write_file(t.path() / "cfg" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
  EXPECT_EQ(downloads_folder(lookup), t.path() / "home" / "Fetched");
  // An entry that names the home folder itself counts as switched off, so the default under home
  // is used.
  write_file(t.path() / "cfg" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n");  // disabled
  EXPECT_EQ(downloads_folder(lookup), t.path() / "home" / "Downloads");
  // Without this variable the settings file is looked for in .config under home.
  env.erase("XDG_CONFIG_HOME");
  write_file(t.path() / "home" / ".config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"/elsewhere\"\n");
  EXPECT_EQ(downloads_folder(lookup), "/elsewhere");
}

// An empty or relative $HOME would name the working folder: the user database's
// home is taken instead.
TEST(Folders, HomeFolderIsAbsoluteOrTheDatabases) {
  struct passwd* pw = ::getpwuid(::getuid());
  ASSERT_TRUE(pw && pw->pw_dir);
  const std::filesystem::path database = pw->pw_dir;
  for (std::optional<std::string> home : {std::optional<std::string>{}, std::optional<std::string>{""},
                                          std::optional<std::string>{"home/me"}, std::optional<std::string>{"."},
                                          std::optional<std::string>{"/home/me"}}) {
    EnvLookup lookup = [&](std::string_view n) -> std::optional<std::string> {
      if (n == "HOME") return home;
      return std::nullopt;
    };
    // States the rule apart from the tested code: of the five values only "/home/me" passes, and
    // the other four must give the database's folder.
    const bool usable = home && !home->empty() && home->front() == '/';
    EXPECT_EQ(home_folder(lookup), usable ? std::filesystem::path(*home) : database) << home.value_or("(unset)");
  }
}

TEST(Folders, OsDescription) {
  EXPECT_EQ(os_description_from("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "6.1.0-18-amd64",
                                "x86_64"),
            "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64) \xC2\xB7 x86_64");
  EXPECT_EQ(os_description_from("PRETTY_NAME=Arch\n", "6.9", "aarch64"), "Arch (kernel 6.9) \xC2\xB7 aarch64");
  // Each part has its own answer to empty input: the name becomes "Linux", the kernel part is left
  // out and the architecture becomes a question mark.
  EXPECT_EQ(os_description_from("", "", ""), "Linux \xC2\xB7 ?");
  EXPECT_FALSE(os_description().empty());
}

TEST(Folders, SystemFacts) {
  EXPECT_GE(logical_processor_count(), 1u);
  EXPECT_GT(physical_memory_bytes(), 0u);
  EnvLookup with = [](std::string_view n) -> std::optional<std::string> {
    if (n == "PROCESSOR_IDENTIFIER") return "Test CPU";
    return std::nullopt;
  };
  EXPECT_EQ(processor_description(with), "Test CPU");
  EXPECT_EQ(current_process_id(), static_cast<std::uint32_t>(::getpid()));
}

}  // namespace
}  // namespace zavrin::test

namespace zavrin::test {
namespace {

TEST(FatalSignal, RecordMarkKeepsKeysInOrder) {
  struct Case {
    const char* in;
    const char* out;  // "" = left alone
  };
  // The new key goes before the first key that sorts after it: "fat" comes before "fatal" and
  // "fatal" before "fatalx". Nested values have to be stepped over whole, as the string "},"
  // inside the array shows. A record that already has the key is left alone even if it says false,
  // and so is text that is no object or has a space before the colon.
  const Case cases[] = {
      {"{}", "{\"fatal\":true}"},
      {"{\"pid\":1,\"run\":\"2\"}", "{\"fatal\":true,\"pid\":1,\"run\":\"2\"}"},
      {"{\"beat\":\"B\",\"pid\":1}", "{\"beat\":\"B\",\"fatal\":true,\"pid\":1}"},
      {"{\"aa\":{\"x\":[1,\"},\"]},\"beat\":\"B\"}", "{\"aa\":{\"x\":[1,\"},\"]},\"beat\":\"B\",\"fatal\":true}"},
      {"{\"fat\":1,\"fatalx\":2}", "{\"fat\":1,\"fatal\":true,\"fatalx\":2}"},
      {"{\"fatal\":false}", ""},
      {"{\"beat\":\"B\",\"fatal\":true}\n", ""},
      {"[1]", ""},
      {"null", ""},
      {"{\"a\" : 1}", ""},
  };
  for (const auto& c : cases) {
    char out[256];
    unsigned long n = mark_record_text(c.in, std::strlen(c.in), out, sizeof out);
    // The string is built from the returned length, so 0 gives the empty text that stands for an
    // untouched record.
    EXPECT_EQ(std::string(out, n), c.out) << c.in;
  }
}

}  // namespace
}  // namespace zavrin::test
