#include "platform/thread.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

namespace zavrin {
namespace {
thread_local std::string t_name;
std::atomic<ThreadFailureHandler> g_handler{nullptr};

void report_failure(const std::string& message) {
  if (auto h = g_handler.load()) {
    h(message);
  } else {
    std::fprintf(stderr, "fatal: %s\n", message.c_str());
  }
  std::abort();
}
}  // namespace

const std::string& current_thread_name() { return t_name; }

void set_current_thread_name(std::string name) {
  std::string os_name = name.substr(0, 15);
  pthread_setname_np(pthread_self(), os_name.c_str());
  t_name = std::move(name);
}

void set_thread_failure_handler(ThreadFailureHandler handler) { g_handler.store(handler); }
ThreadFailureHandler thread_failure_handler() { return g_handler.load(); }

bool start_named_thread(std::string name, std::function<void()> body) {
  try {
    std::thread t([name = std::move(name), body = std::move(body)]() mutable {
      set_current_thread_name(name);
      try {
        body();
      } catch (const std::exception& e) {
        report_failure("thread '" + name + "' failed: " + e.what());
      } catch (...) {
        report_failure("thread '" + name + "' failed");
      }
    });
    t.detach();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace zavrin
