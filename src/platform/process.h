#pragma once
// Child processes. A child is always started from an argument vector (the first
// entry names the program, looked up on PATH); nothing goes through a shell.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zavrin {

// What to do with a child that is still running when the time-out ends.
enum class OnTimeout {
  Kill,   // kill it (SIGKILL) and reap it
  Leave,  // leave it running on its own; it is reaped in the background
};

struct ProcessOptions {
  bool capture_stdout = false;  // otherwise standard output goes to /dev/null
  std::chrono::milliseconds timeout{5000};
  OnTimeout on_timeout = OnTimeout::Kill;
};

struct ProcessResult {
  bool started = false;    // false: the program could not be found or started
  bool timed_out = false;  // still running when the time-out ended
  int exit_code = -1;      // the exit status; -1 when killed by a signal or not ended
  int signal = 0;          // the signal that ended it, 0 when none
  std::string output;      // standard output, when captured (raw bytes)
};

// Starts the program with standard input and standard error on /dev/null and waits
// for it up to the time-out. Never throws.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// The process starter, as a value, so callers can be handed a fake one in tests.
using ProcessRunner =
    std::function<ProcessResult(const std::vector<std::string>& argv, const ProcessOptions& options)>;
ProcessRunner system_process_runner();

// Starts the program detached: its own session (setsid), every inherited descriptor
// closed (whatever its number), standard streams on /dev/null, not a child of ours (nothing to reap).
// Returns false when it could not be started.
bool start_detached(const std::vector<std::string>& argv);

std::uint32_t current_process_id();

}  // namespace zavrin
