#pragma once
// The shell's clock. Everything in the app reads time through these, so tests can
// run the schedule, the reads and the saves on a clock of their own.
#include <cstdint>
#include <functional>

#include "platform/instant.h"

namespace zavrin {

// The monotonic clock (timers, animations).
Instant clock_now();

// Replaces the clock; an empty function puts the real one back.
void set_clock_for_tests(std::function<Instant()> monotonic);

}  // namespace zavrin
