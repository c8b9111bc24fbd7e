#pragma once
// Every thread of the program starts through start_named_thread: it gets a name
// (for the OS and for log lines) and runs detached. A failure that escapes its body
// is reported through the fatal-error hook (fatal_error.h) and ends that thread
// only; the rest of the program goes on.
#include <functional>
#include <string>

namespace zavrin {

// Starts `body` on a new detached thread called `name` (at most 15 bytes reach the OS).
// Returns false when the thread could not be started; `body` is then dropped.
bool start_named_thread(std::string name, std::function<void()> body);

// The name given to the calling thread ("main" once start-up names the first thread,
// "" when unnamed).
const std::string& current_thread_name();
void set_current_thread_name(std::string name);

// True on a thread started by start_named_thread: a fatal error may end it alone.
bool current_thread_can_end_alone();

// Ends such a thread after its fatal error was reported: its stack unwinds (locks
// it holds are released through their guards, which see it failing) back to the
// start of the thread, which then returns. Only where current_thread_can_end_alone().
[[noreturn]] void end_current_thread();

}  // namespace zavrin
