#pragma once
// The shell's services: the clock, the clipboard, the desktop (opening a target, the
// dialogs), the thread starter, the problem reports, and how a worker posts to the
// loop. The App owns one ShellServices value and everything in the shell reaches the
// outside world through it. The defaults are the real services; a test builds the
// value with fakes of its own, so nothing process-wide is ever swapped.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "diag/diag.h"
#include "diag/note.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/instant.h"
#include "platform/shell.h"
#include "platform/thread.h"
#include "ui/events.h"
#include "ui/sender.h"

namespace zavrin {

// Starts `body` on a detached thread called `name`; false when it could not start.
using ThreadStarter = std::function<bool(std::string name, std::function<void()> body)>;

// Posts `event` from a worker thread through `sender`; false once the loop has ended
// (the event is then released).
using WorkerPost = std::function<bool(const EventSender& sender, UserEvent event)>;

struct ShellServices {
  // The monotonic clock (timers, animations, the time notes).
  std::function<Instant()> clock = monotonic_now;
  // The clipboard the text fields copy to and paste from.
  Clipboard clipboard = system_clipboard();
  // Opens a file, a web address or a mailto: link with the user's program; a
  // failure is only noted.
  std::function<void(const std::string& target)> open_target = [](const std::string& target) {
    if (!open_with_system(target)) note("open: xdg-open couldn\u2019t open it");
  };
  // Every thread the shell starts: the readers, the save worker, the update check.
  ThreadStarter start_thread = start_named_thread;
  // A modal task dialog; the answer is the index of the chosen button.
  std::function<std::size_t(const TaskDialog&)> show_dialog = [](const TaskDialog& dialog) {
    return show_task_dialog(dialog);
  };
  // The system file dialog; the UI thread waits until it closes.
  std::function<FileDialogAnswer(const FileDialog&)> file_dialog = [](const FileDialog& dialog) {
    return run_file_dialog(dialog);
  };
  // Writes a problem report (the Crash sheet, "Report a Problem…").
  std::function<ReportOutcome(const ReportSnapshot&)> make_report = make_problem_report;
  // Drops the pending crash report ("Don’t send").
  std::function<void(bool keep_log)> clear_pending_report = ::zavrin::clear_pending_report;
  // How a reader or the save worker posts its result, its progress and its end.
  WorkerPost worker_post = [](const EventSender& sender, UserEvent event) {
    return sender.send(std::move(event)).ok();
  };
};

}  // namespace zavrin
