#pragma once
// Modal task dialogs: a title, a body and one to three buttons. Shown with zenity
// (started from an argument vector, text without markup) and, without it, with the
// window library's message box. Closing the dialog or pressing Escape answers with
// the dismiss button. Also the file dialog (linux/file_dialog.cpp): zenity's file
// selection for several folders, several files or one file.
#include <cstddef>
#include <filesystem>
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

// What the file dialog is asked for. The extensions are one comma-separated list
// ("wav,wave,aif,…"); folders take no filter.
struct FileDialog {
  std::string title;
  bool folders = false;  // pick folders (always several at once)
  bool several = false;  // files only: several at once, else one
  std::string extensions;
};

// The filter's name: "Audio" for exactly the audio list
// "wav,wave,aif,aiff,aifc,flac,mp3,m4a", else "Images".
std::string file_filter_name(const std::string& extensions);

// The zenity command line: --file-selection with --directory --multiple for
// folders, --multiple for several files, one named --file-filter for files (each
// extension in lower and upper case), and a newline separator.
std::vector<std::string> file_dialog_command(const FileDialog& dialog);

struct FileDialogAnswer {
  bool shown = false;                       // false: no dialog program could run
  std::vector<std::filesystem::path> paths;  // empty when cancelled
};

// The chosen paths from zenity's exit code and output: one per line, each kept only
// when it is an absolute path that exists (empty lines, relative pieces and missing
// paths are dropped); cancelling (exit code 1) or any other failure gives none.
FileDialogAnswer file_dialog_answer(const ProcessResult& result);

// Shows the dialog and waits until it closes (the caller's thread is blocked).
FileDialogAnswer run_file_dialog(const FileDialog& dialog, const ProcessRunner& run = system_process_runner());

}  // namespace zavrin
