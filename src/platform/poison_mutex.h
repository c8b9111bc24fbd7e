#pragma once
// A mutex for state shared between threads whose every user must stop once a
// thread failed half-way through changing it: a thread whose failure unwinds past
// its guard leaves the mutex poisoned, and each later lock() is then itself a fatal
// error (reported, then the taking thread ends, or the process on the UI thread).
// Meant for std::lock_guard, like a std::mutex.
#include <atomic>
#include <mutex>

#include "platform/on_failure.h"

namespace zavrin {

class PoisonMutex {
 public:
  void lock();
  void unlock();
  bool poisoned() const { return poisoned_.load(); }

 private:
  std::mutex m_;
  std::atomic<bool> poisoned_{false};
  FailureWatch watch_;  // made at each lock(); used by the holder only
};

}  // namespace zavrin
