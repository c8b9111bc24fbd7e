#pragma once
// The fatal-error hook (fatal(), failures that escape a thread, std::terminate and
// fatal signals) and the heartbeat of the "diag-beat" thread.
#include <string_view>

namespace zavrin {

class Diagnostics;

// Installs the hook for `d` (the process-wide one) in front of the hooks installed
// before it: the fatal-error hook, the terminate handler and the fatal signals.
void install_crash_hook(Diagnostics& d);

// The hook's own work: the "fatal" line and running.json marked (the hook installed
// before it is called after this).
void crash_hook(std::string_view message, std::string_view location);

// The name the fatal line gives the calling thread: "main", a given name, or "?".
std::string_view crash_thread_name();

// Starts "diag-beat": every 60 s, "beat" into running.json while it is this run's.
bool start_heartbeat(Diagnostics& d);

}  // namespace zavrin
