/*
 * Reports an unrecoverable error and then ends the thread or the whole process. raise_fatal_error
 * passes the error to the hook in g_hook, or to the standard report on stderr when no hook is set,
 * before anything is ended. If the thread cannot end alone, the process aborts.
 */
#include "platform/fatal_error.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/fatal_signal.h"
#include "platform/thread.h"

namespace zavrin {
namespace {
std::atomic<FatalErrorHook> g_hook{nullptr};
}  // namespace

// Returns the hook that was set before; passing null brings back the standard report.
FatalErrorHook replace_fatal_error_hook(FatalErrorHook hook) { return g_hook.exchange(hook); }

void standard_fatal_report(const FatalError& error) {
  const std::string& name = current_thread_name();
  std::string line = "fatal: " + (error.message ? *error.message : std::string("a panic"));
  if (!error.file.empty()) line += " at " + error.file + ":" + std::to_string(error.line);
  line += " (thread " + (name.empty() ? std::string("?") : name) + ")\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void report_fatal_error(const FatalError& error) {
  if (FatalErrorHook hook = g_hook.load()) {
    hook(error);
  } else {
    standard_fatal_report(error);
  }
}

void raise_fatal_error(FatalError error) {
  report_fatal_error(error);
  if (current_thread_can_end_alone()) end_current_thread();
  mark_fatal_recorded();  // the abort's own signal is this failure, already reported
  std::abort();
}

}  // namespace zavrin
