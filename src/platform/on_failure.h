#pragma once
// Telling a thread's failure from a normal exit while a scope is left: a failure
// unwinds the stack (an exception escaping, or a fatal error ending the thread), so
// more exceptions are in flight than when the scope was entered.
#include <exception>
#include <functional>
#include <utility>

namespace zavrin {

// Made where a scope starts; failing() is true while that scope is being left by a
// failure.
class FailureWatch {
 public:
  bool failing() const { return std::uncaught_exceptions() > at_start_; }

 private:
  int at_start_ = std::uncaught_exceptions();
};

// Runs `on_failure` when its scope is left by its thread failing, not when it is
// left normally. What the callback throws is dropped: the thread is ending anyway.
class OnFailure {
 public:
  explicit OnFailure(std::function<void()> on_failure) : on_failure_(std::move(on_failure)) {}
  ~OnFailure() {
    if (!watch_.failing()) return;
    try {
      on_failure_();
    } catch (...) {
    }
  }
  OnFailure(const OnFailure&) = delete;
  OnFailure& operator=(const OnFailure&) = delete;

 private:
  std::function<void()> on_failure_;
  FailureWatch watch_;
};

}  // namespace zavrin
