#include "app/clock.h"

#include <chrono>

namespace zavrin {
namespace {
// Set once by a test before the code under test runs; read on the UI thread only.
std::function<Instant()> g_monotonic;
}  // namespace

Instant clock_now() { return g_monotonic ? g_monotonic() : monotonic_now(); }

void set_clock_for_tests(std::function<Instant()> monotonic) {
  g_monotonic = std::move(monotonic);
}

}  // namespace zavrin
