#pragma once
// Modal task dialogs: a title, a body and one to three buttons. Shown with zenity
// (started from an argument vector, text without markup) and, without it, with the
// window library's message box. Closing the dialog or pressing Escape answers with
// the dismiss button.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace zavrin {

struct TaskDialog {
  std::string window_title;          // the product name
  std::string title;                 // the main instruction
  std::string body;
  std::vector<std::string> buttons;  // at least one; index 0 is the default
  std::size_t dismiss_index = 0;     // the answer when the dialog is closed
  bool warning = false;
};

// The zenity command line for a dialog: --question with the dismiss button as the
// cancel label when there are several buttons (so Escape and closing give it),
// --info / --warning for one.
std::vector<std::string> zenity_command(const TaskDialog& dialog);

// The button chosen from zenity's exit code and standard output; none when zenity
// could not run (the caller then falls back to the message box).
std::optional<std::size_t> zenity_answer(const TaskDialog& dialog, const ProcessResult& result);

// Shows the dialog and waits for the answer (an index into `buttons`). Never fails:
// when no dialog can be shown at all the answer is the dismiss index.
std::size_t show_task_dialog(const TaskDialog& dialog, const ProcessRunner& run = system_process_runner());

}  // namespace zavrin
