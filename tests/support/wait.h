#pragma once
// Waiting on a condition with a deadline, instead of sleeping for a time that stands
// for "long enough": the wait ends as soon as the condition holds.
#include <chrono>
#include <thread>

namespace zavrin::test {

// Polls `done` every `every` until it is true (true), or `limit` has passed (false:
// the caller's assertions then say what did not come).
template <class Done>
bool wait_until(Done&& done, std::chrono::milliseconds limit = std::chrono::seconds(10),
                std::chrono::milliseconds every = std::chrono::milliseconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(every);
  }
  return true;
}

}  // namespace zavrin::test
