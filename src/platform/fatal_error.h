#pragma once
// Fatal errors (a broken internal invariant, or a failure that escaped a thread's
// body): the process-wide hook sees each one on the failing thread; after it, a
// thread started by start_named_thread ends alone, while any other thread (the UI
// thread) ends the process. Fatal signals are fatal_signal.h's and always end it.
#include <optional>
#include <string>

namespace zavrin {

struct FatalError {
  std::optional<std::string> message;  // absent when what failed carried no text
  std::string file;                    // where it was raised; empty when not known
  unsigned line = 0;
};

// The hook; nullptr stands for the standard report.
using FatalErrorHook = void (*)(const FatalError& error);

// Installs `hook` and returns the one it replaces (nullptr: the standard report),
// which the new hook calls after its own work.
FatalErrorHook replace_fatal_error_hook(FatalErrorHook hook);

// The standard report: the failure and the thread's name on standard error.
void standard_fatal_report(const FatalError& error);

// Runs the installed hook (or the standard report) on the calling thread.
void report_fatal_error(const FatalError& error);

// Reports `error`, then ends the calling thread when it may end alone, else the process.
[[noreturn]] void raise_fatal_error(FatalError error);

}  // namespace zavrin
