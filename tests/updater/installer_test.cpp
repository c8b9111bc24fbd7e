/*
 * Tests the last step of an update: starting an installer file whose digest was recorded earlier.
 * The first tests go through start_installer, which answers from the updater record that the
 * fixture sets up. The later ones run the helper command line as a real process, with a shell
 * script in the installer's place. That script writes its arguments to the file named by RECORD,
 * so the file's existence shows that it ran and its lines show what it was given.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process.h"
#include "updater/download.h"
#include "updater/installer.h"
#include "updater/record.h"
#include "support/temp_dir.h"

namespace zavrin {
namespace {

namespace fs = std::filesystem;

class Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    init_updater_record({}, std::nullopt, dir_ / "Updates");
  }
  // The quote and spaces in the directory name put every path used here through the helper's
  // quoting. It is declared before dir_, which is initialised from it.
  test::TempDir tmp_{"zavrin it's here "};
  fs::path dir_ = tmp_.path();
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
  // Appending keeps a valid, runnable script, so only the digest tells it from the file that was
  // recorded.
  std::ofstream(installer, std::ios::app) << "echo tampered\n";
  EXPECT_FALSE(start_installer(false));
  // One attempt per ready update: the quit does not try again.
  EXPECT_FALSE(start_installer(false));
}

// Gives an empty string when the file cannot be hashed, so a caller that depends on the digest
// checks its length.
std::string hex_digest(const fs::path& file) {
  auto b64 = file_sha512_base64(file);
  if (!b64.ok()) return {};
  return sha512_hex_from_base64(*b64).value_or("");
}

std::vector<std::string> lines_of(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> got;
  for (std::string line; std::getline(in, line);) got.push_back(line);
  return got;
}

// An installer that writes its arguments beside itself.
void write_recording_installer(const fs::path& installer) {
  // The redirection creates the file even when there are no arguments, and printf writes one
  // argument per line, so an argument split at a space would show as two lines.
  std::ofstream(installer) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$RECORD\"\n";
  fs::permissions(installer, fs::perms::owner_all);
}

ProcessResult run_helper(std::uint32_t pid, const fs::path& installer, const std::string& hex, bool restart) {
  ProcessOptions opts;
  // Bounds the run, so a helper that goes on waiting for its process cannot hang the test.
  opts.timeout = std::chrono::milliseconds(20000);
  return run_process(installer_helper_argv(pid, installer, hex, installer_arguments(restart)), opts);
}

TEST_F(Installer, HelperPassesPathAndArgumentsUnchanged) {
  // A path with a quote, spaces and a dollar sign reaches the installer as one argument.
  fs::path installer = dir_ / "a 'quoted' $HOME installer.run";
  fs::path out = dir_ / "args.txt";
  ::setenv("RECORD", out.c_str(), 1);
  write_recording_installer(installer);
  // A process id that does not exist: the helper does not wait.
  auto r = run_helper(2147483646u, installer, hex_digest(installer), true);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(lines_of(out), (std::vector<std::string>{"--updated", "/S", "--force-run"}));
  EXPECT_EQ(installer_arguments(false), (std::vector<std::string>{"--updated", "/S"}));
  EXPECT_FALSE(fs::exists(installer)) << "a run installer is removed from the Updates folder";
}

TEST_F(Installer, TheFileIsCheckedAgainAfterTheWait) {
  fs::path installer = dir_ / "Zavrin-2.1.run";
  fs::path out = dir_ / "args.txt";
  ::setenv("RECORD", out.c_str(), 1);
  write_recording_installer(installer);
  const std::string hex = hex_digest(installer);
  ASSERT_EQ(hex.size(), 128u);

  // The helper waits for this process; the installer changes meanwhile.
  pid_t waited = ::fork();
  ASSERT_GE(waited, 0);
  // The child must not return into the test runner; it sleeps until the SIGKILL below, which has
  // to be followed by waitpid because an unreaped child keeps its process id.
  if (waited == 0) {
    ::pause();
    ::_exit(0);
  }
  ProcessResult r;
  // run_helper blocks until the helper ends, so it needs its own thread; r is read only after the
  // join.
  std::thread helper([&] { r = run_helper(static_cast<std::uint32_t>(waited), installer, hex, false); });
  std::ofstream(installer, std::ios::app) << "echo changed\n";
  ::kill(waited, SIGKILL);
  ::waitpid(waited, nullptr, 0);
  helper.join();
  EXPECT_NE(r.exit_code, 0);
  EXPECT_FALSE(fs::exists(out)) << "a changed installer ran";
  EXPECT_TRUE(fs::exists(installer));

  // Back as it was checked, but another user's file: not run either.
  write_recording_installer(installer);
  // Equal digests leave the owner as the only reason for a refusal.
  ASSERT_EQ(hex_digest(installer), hex);
  if (::geteuid() != 0) GTEST_SKIP() << "giving the file to another user needs root";
  ASSERT_EQ(::chown(installer.c_str(), 4242, 4242), 0);
  r = run_helper(2147483646u, installer, hex, false);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_FALSE(fs::exists(out)) << "another user's installer ran";
}

}  // namespace
}  // namespace zavrin
