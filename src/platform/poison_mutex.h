#pragma once
// A mutex for state shared between threads whose every user must stop once a
// thread failed half-way through changing it: a thread whose failure unwinds past
// its guard leaves the mutex poisoned. For std::lock_guard, each later lock() is
// then itself a fatal error (reported, then the taking thread ends, or the process
// on the UI thread). A user that can carry on without the state (the diagnostics
// record) takes it through acquire() and its kin instead, and asks poisoned().
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/on_failure.h"

namespace zavrin {

class PoisonMutex {
 public:
  void lock();
  void unlock();

  // Take the mutex whether poisoned or not: waiting, only trying, or waiting at most
  // `bound`. False when it was not taken. Released with unlock().
  void acquire();
  bool try_acquire();
  bool try_acquire_for(std::chrono::milliseconds bound);

  bool poisoned() const { return poisoned_.load(); }
  void poison() { poisoned_.store(true); }
  // The calling thread holds it: taking it again there would never return.
  bool held_here() const { return holder_.load() == std::this_thread::get_id(); }

 private:
  void taken();

  std::timed_mutex m_;
  std::atomic<bool> poisoned_{false};
  std::atomic<std::thread::id> holder_{};
  FailureWatch watch_;  // made when taken; used by the holder only
};

}  // namespace zavrin
