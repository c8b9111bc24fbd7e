#pragma once
// The fatal-error hook (thread failures, fatal(), std::terminate and fatal signals)
// and the heartbeat of the "diag-beat" thread.
#include <string_view>

namespace zavrin {

class Diagnostics;

// Installs the hook for `d` (the process-wide one) in front of the hooks installed
// before it: the thread-failure handler, the terminate handler and the fatal signals.
void install_crash_hook(Diagnostics& d);

// The hook itself: the "fatal" line, running.json marked, then the earlier hook.
void crash_hook(std::string_view message, std::string_view location);

// The name the fatal line gives the calling thread: "main", a given name, or "?".
std::string_view crash_thread_name();

// Starts "diag-beat": every 60 s, "beat" into running.json while it is this run's.
bool start_heartbeat(Diagnostics& d);

}  // namespace zavrin
