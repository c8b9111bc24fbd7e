#include "app/workers.h"

#include "diag/fatal.h"
#include "platform/thread.h"

namespace zavrin {
namespace {
ThreadStarter g_starter;  // UI thread only
}

void start_worker(std::string name, std::function<void()> body) {
  bool started = g_starter ? g_starter(name, std::move(body)) : start_named_thread(name, std::move(body));
  if (!started) fatal("could not start a worker thread");
}

void set_thread_starter_for_tests(ThreadStarter starter) { g_starter = std::move(starter); }

}  // namespace zavrin
