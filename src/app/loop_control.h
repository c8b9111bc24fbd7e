#pragma once
// What a handler may ask of the running loop: to end, or to wake at an instant.
#include <optional>

#include "platform/instant.h"

namespace zavrin {

struct LoopControl {
  bool exit_requested = false;
  // Where the about-to-wait step put the next wake-up; none = wait without a deadline.
  std::optional<Instant> wake_at;

  void request_exit() { exit_requested = true; }
};

}  // namespace zavrin
