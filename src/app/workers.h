#pragma once
// How the shell starts its worker threads (readers, the save worker). Tests swap in
// a starter of their own, e.g. one that keeps the body to run it later.
#include <functional>
#include <string>

namespace zavrin {

using ThreadStarter = std::function<bool(std::string name, std::function<void()> body)>;

// Starts a detached worker through the named-thread helper (or the test starter).
// A thread that cannot be started is a fatal error: the program cannot go on
// reading or saving without telling the user.
void start_worker(std::string name, std::function<void()> body);

// Replaces the starter; an empty function puts the real one back.
void set_thread_starter_for_tests(ThreadStarter starter);

}  // namespace zavrin
