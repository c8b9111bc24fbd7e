#include "platform/thread.h"

#include <pthread.h>

#include <exception>
#include <thread>

#include "platform/fatal_error.h"

namespace zavrin {
namespace {
thread_local std::string t_name;
thread_local bool t_can_end_alone = false;

// Thrown by end_current_thread; deliberately not a std::exception, and caught only
// at the start of the thread.
struct ThreadEnding {};
}  // namespace

const std::string& current_thread_name() { return t_name; }

void set_current_thread_name(std::string name) {
  std::string os_name = name.substr(0, 15);
  pthread_setname_np(pthread_self(), os_name.c_str());
  t_name = std::move(name);
}

bool current_thread_can_end_alone() { return t_can_end_alone; }

void end_current_thread() { throw ThreadEnding{}; }

bool start_named_thread(std::string name, std::function<void()> body) {
  try {
    std::thread t([name = std::move(name), body = std::move(body)]() mutable {
      set_current_thread_name(name);
      t_can_end_alone = true;
      try {
        body();
      } catch (const ThreadEnding&) {
        // Reported where it was raised.
      } catch (const std::exception& e) {
        report_fatal_error(FatalError{e.what(), {}, 0});
      } catch (...) {
        report_fatal_error(FatalError{});
      }
      // The body (and what it owns) is released when this thread's function ends.
    });
    t.detach();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace zavrin
