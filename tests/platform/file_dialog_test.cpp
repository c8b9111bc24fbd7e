// The file dialog through zenity: the command line of each mode and what its
// answer gives back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/dialogs.h"
#include "support/temp_dir.h"

namespace zavrin {
namespace {

// Checks file_dialog_command, which turns a request into zenity arguments, and file_dialog_answer,
// which turns the finished process into a list of paths. The answer is split at the same line
// break that the command sets as separator, so the two have to agree. run_file_dialog ties them
// together through a runner that a test can replace.
TEST(FileDialog, CommandLines) {
  // The first flag asks for folders and the second for several choices; for folders the second is
  // false here and --multiple is still passed.
  EXPECT_EQ(file_dialog_command({"Choose your release", true, false, "wav,wave,aif,aiff,aifc,flac,mp3,m4a"}),
            (std::vector<std::string>{"zenity", "--file-selection", "--title=Choose your release", "--separator=\n",
                                      "--directory", "--multiple"}))
      << "folders: always several, no filter";
  // Each extension is listed in small letters and in capitals, so that "SONG.WAV" is offered too.
  EXPECT_EQ(file_dialog_command({"Add tracks", false, true, "wav,wave,aif,aiff,aifc,flac,mp3,m4a"}),
            (std::vector<std::string>{
                "zenity", "--file-selection", "--title=Add tracks", "--separator=\n", "--multiple",
                "--file-filter=Audio | *.wav *.WAV *.wave *.WAVE *.aif *.AIF *.aiff *.AIFF *.aifc *.AIFC *.flac "
                "*.FLAC *.mp3 *.MP3 *.m4a *.M4A"}));
  EXPECT_EQ(file_dialog_command({"Choose a cover", false, false, "jpg,jpeg,png"}),
            (std::vector<std::string>{"zenity", "--file-selection", "--title=Choose a cover", "--separator=\n",
                                      "--file-filter=Images | *.jpg *.JPG *.jpeg *.JPEG *.png *.PNG"}));
  EXPECT_EQ(file_filter_name("wav,mp3"), "Images") << "only the exact audio list is Audio";
}

TEST(FileDialog, Answers) {
  // Real folders and files: only paths that exist come back.
  const test::TempDir dir;
  const std::filesystem::path m = dir.path();
  std::filesystem::create_directories(m / "A b");
  std::filesystem::create_directories(m / "C");
  std::ofstream(m / "cover.jpg") << "x";
  std::ofstream(m / "x") << "x";
  const std::string M = m.string();
  // shown tells whether the dialog came up at all: it stays true after a cancel or a failure and
  // is false only for a process that never started.
  struct Case {
    const char* what;
    bool started;
    int exit_code;
    std::string output;
    bool shown;
    std::vector<std::filesystem::path> paths;
  };
  // In the failed row the printed path exists and is still ignored, because paths count only with
  // exit code 0. In the row with the dropped paths, "A b" and "./C" are relative and "/gone" does
  // not exist, which leaves one folder of four lines.
  const std::vector<Case> cases = {
      {"two folders", true, 0, M + "/A b\n" + M + "/C\n", true, {m / "A b", m / "C"}},
      {"one file without a line end", true, 0, M + "/cover.jpg", true, {m / "cover.jpg"}},
      {"empty lines are ignored", true, 0, "\n" + M + "/x\n\n", true, {m / "x"}},
      // A chosen name holding a line break ("x\nC") comes back as two lines: the
      // relative piece would open "C" in the working folder.
      {"a name with a line break", true, 0, M + "/x\nC\n", true, {m / "x"}},
      {"relative and missing paths are dropped", true, 0, "A b\n" + M + "/gone\n./C\n" + M + "/C\n", true, {m / "C"}},
      {"cancelled", true, 1, "", true, {}},
      {"failed", true, 255, M + "/x\n", true, {}},
      {"no zenity", false, -1, "", false, {}},
  };
  for (const auto& c : cases) {
    ProcessResult r;
    r.started = c.started;
    r.exit_code = c.exit_code;
    r.output = c.output;
    const FileDialogAnswer a = file_dialog_answer(r);
    EXPECT_EQ(a.shown, c.shown) << c.what;
    EXPECT_EQ(a.paths, c.paths) << c.what;
  }
}

TEST(FileDialog, WaitsForTheUser) {
  ProcessOptions seen;
  auto answer = run_file_dialog({"T", true, true, ""}, [&](const std::vector<std::string>&, const ProcessOptions& o) {
    // Copied, because the options are looked at after the runner has returned.
    seen = o;
    ProcessResult r;
    r.started = true;
    r.exit_code = 0;
    // This must be a folder that really exists, or the answer would drop it.
    r.output = "/tmp\n";
    return r;
  });
  EXPECT_TRUE(seen.capture_stdout);
  // A person may leave the dialog open for long, so a short time-out would end it under their
  // hands.
  EXPECT_GE(seen.timeout, std::chrono::hours(1));
  EXPECT_EQ(answer.paths, (std::vector<std::filesystem::path>{"/tmp"}));
}

}  // namespace
}  // namespace zavrin
