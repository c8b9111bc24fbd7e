// Task dialogs through zenity: the command line and how its answer maps back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dialogs.h"

namespace zavrin {
namespace {

// Turns a TaskDialog into zenity's argument list with zenity_command, and a finished process back
// into a button index with zenity_answer. show_task_dialog joins the two through a runner, which a
// test can replace so that no window opens. ready supplies the three-button dialog whose
// dismiss_index is 1, and exited makes the process result to be judged. The last test opens a real
// window and needs a display.
TaskDialog ready() {
  TaskDialog d;
  d.window_title = "Zavrin";
  d.title = "Zavrin 2.1.0 is ready to install.";
  d.body = "Restart <b>Zavrin</b> & update";
  d.buttons = {"Restart Now", "Later", "What’s New"};
  d.dismiss_index = 1;
  return d;
}

ProcessResult exited(int code, std::string out = {}) {
  ProcessResult r;
  r.started = true;
  r.exit_code = code;
  r.output = std::move(out);
  return r;
}

TEST(Dialogs, ZenityCommandLine) {
  // The buttons map by position: first to OK, second to cancel, third to an extra button. The body
  // is passed as written, and --no-markup makes zenity show the "<b>" and "&" as plain text.
  EXPECT_EQ(zenity_command(ready()),
            (std::vector<std::string>{"zenity", "--question", "--ok-label=Restart Now", "--cancel-label=Later",
                                      "--extra-button=What’s New", "--title=Zavrin",
                                      "--text=Zavrin 2.1.0 is ready to install.\n\nRestart <b>Zavrin</b> & update",
                                      "--no-markup"}));
  TaskDialog warn;
  warn.window_title = "Zavrin";
  warn.title = "Update failed";
  warn.body = "No network";
  warn.buttons = {"OK"};
  warn.warning = true;
  // With one button there is no cancel label, and warning picks the other kind of dialog.
  EXPECT_EQ(zenity_command(warn), (std::vector<std::string>{"zenity", "--warning", "--ok-label=OK", "--title=Zavrin",
                                                           "--text=Update failed\n\nNo network", "--no-markup"}));
}

TEST(Dialogs, ZenityAnswers) {
  struct Case {
    const char* what;
    ProcessResult result;
    // Empty when zenity gave no usable answer, as opposed to the user dismissing the dialog.
    std::optional<std::size_t> answer;
  };
  ProcessResult not_started;
  ProcessResult timed_out = exited(-1);
  timed_out.timed_out = true;
  // Cancel, Escape and an extra button share exit code 1, so only the printed label tells them
  // apart. "What’s New" with its line end removed matches index 2; output that matches no button
  // falls back to the dismiss index, 1.
  const std::vector<Case> cases = {
      {"OK button", exited(0), 0},
      {"cancel button", exited(1), 1},
      {"Escape or closing", exited(1, ""), 1},
      {"extra button", exited(1, "What’s New\n"), 2},
      {"unknown output", exited(1, "Something\n"), 1},
      {"zenity missing", not_started, std::nullopt},
      {"zenity failed", exited(255), std::nullopt},
      {"timed out", timed_out, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(zenity_answer(ready(), c.result), c.answer) << c.what;
}

TEST(Dialogs, DismissingTheReadyDialogMeansLaterEvenWithoutZenity) {
  // The runner reports a closed dialog; the dismiss button is the answer.
  TaskDialog d = ready();
  std::vector<std::vector<std::string>> ran;
  auto runner = [&](const std::vector<std::string>& argv, const ProcessOptions&) {
    ran.push_back(argv);
    return exited(1);
  };
  EXPECT_EQ(show_task_dialog(d, runner), 1u);
  // Checked first because the next line reads the first recorded command.
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0][0], "zenity");
}

}  // namespace
}  // namespace zavrin

namespace zavrin {
namespace {

// Shows the ready-to-install dialog for real. Run by dialogs_window_test.py, which
// gives it a display and answers the dialog; skipped otherwise.
TEST(DialogWindow, TheAnswerGivenOnScreen) {
  const char* expect = std::getenv("ZAVRIN_DIALOG_EXPECT");
  // Also keeps a null pointer from reaching atoi below.
  if (!expect || !std::getenv("DISPLAY")) GTEST_SKIP() << "run by dialogs_window_test.py";
  EXPECT_EQ(show_task_dialog(ready()), static_cast<std::size_t>(std::atoi(expect)));
}

}  // namespace
}  // namespace zavrin
