#pragma once
// The shell's clocks. Everything in the app reads time through these, so tests can
// run the schedule, the reads and the saves on a clock of their own.
#include <cstdint>
#include <functional>

#include "platform/instant.h"

namespace zavrin {

// The monotonic clock (timers, animations).
Instant clock_now();
// The wall clock in milliseconds since 1970 UTC (dates only).
std::int64_t wall_clock_ms();

// Replaces the clocks; an empty function puts the real one back.
void set_clock_for_tests(std::function<Instant()> monotonic, std::function<std::int64_t()> wall = {});

}  // namespace zavrin
