#include "app/clock.h"

#include <chrono>

namespace zavrin {
namespace {
// Set once by a test before the code under test runs; read on the UI thread only.
std::function<Instant()> g_monotonic;
std::function<std::int64_t()> g_wall;
}  // namespace

Instant clock_now() { return g_monotonic ? g_monotonic() : monotonic_now(); }

std::int64_t wall_clock_ms() {
  if (g_wall) return g_wall();
  auto d = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  return ms < 0 ? 0 : ms;
}

void set_clock_for_tests(std::function<Instant()> monotonic, std::function<std::int64_t()> wall) {
  g_monotonic = std::move(monotonic);
  g_wall = std::move(wall);
}

}  // namespace zavrin
