#pragma once
// Every thread of the program starts through start_named_thread: it gets a name
// (for the OS and for log lines), runs detached, and anything that escapes its body
// goes to the failure handler (the fatal-error hook once diagnostics run).
#include <functional>
#include <string>

namespace zavrin {

// Starts `body` on a new detached thread called `name` (at most 15 bytes reach the OS).
// Returns false when the thread could not be started; `body` is then dropped.
bool start_named_thread(std::string name, std::function<void()> body);

// The name given to the calling thread ("main" for the first thread, "" when unnamed).
const std::string& current_thread_name();
void set_current_thread_name(std::string name);

// Called on the failing thread with a description of what escaped a thread body.
using ThreadFailureHandler = void (*)(const std::string& message);
void set_thread_failure_handler(ThreadFailureHandler handler);
ThreadFailureHandler thread_failure_handler();

}  // namespace zavrin
