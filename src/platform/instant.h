#pragma once
// A reading of the monotonic clock: whole seconds and nanoseconds. Timers and
// animations use it; the wall clock is only for dates shown or written.
#include <atomic>
#include <chrono>
#include <compare>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace zavrin {

struct Instant {
  std::uint64_t secs = 0;
  std::uint32_t nanos = 0;  // below 1,000,000,000

  friend constexpr auto operator<=>(const Instant&, const Instant&) = default;

  static Instant from_steady(std::chrono::steady_clock::time_point t) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    if (ns < 0) ns = 0;
    auto u = static_cast<std::uint64_t>(ns);
    return Instant{u / 1'000'000'000u, static_cast<std::uint32_t>(u % 1'000'000'000u)};
  }

  // The instant `ms` milliseconds later. An overflow cannot happen in practice; if it
  // does, the program stops rather than wrap the clock.
  Instant plus_ms(std::uint64_t ms) const {
    std::uint64_t add_secs = ms / 1000;
    std::uint64_t n = nanos + (ms % 1000) * 1'000'000u;
    if (n >= 1'000'000'000u) {
      n -= 1'000'000'000u;
      add_secs += 1;
    }
    if (secs > UINT64_MAX - add_secs) {
      std::fputs("overflow when adding duration to instant\n", stderr);
      std::abort();
    }
    return Instant{secs + add_secs, static_cast<std::uint32_t>(n)};
  }

  // Nanoseconds since `earlier`; 0 when `earlier` lies after this instant.
  std::uint64_t nanos_since(const Instant& earlier) const {
    if (*this <= earlier) return 0;
    std::uint64_t s = secs - earlier.secs;
    if (nanos >= earlier.nanos) return s * 1'000'000'000u + (nanos - earlier.nanos);
    return (s - 1) * 1'000'000'000u + (1'000'000'000u + nanos - earlier.nanos);
  }
  std::uint64_t millis_since(const Instant& earlier) const { return nanos_since(earlier) / 1'000'000u; }
  double seconds_since(const Instant& earlier) const {
    return static_cast<double>(nanos_since(earlier)) / 1e9;
  }
};

// The real monotonic clock. The shell reads time through the clock of its services
// (app/services.h), which tests build with a clock of their own.
inline Instant monotonic_now() { return Instant::from_steady(std::chrono::steady_clock::now()); }

// The process start, recorded once by the first step of start-up and read for the
// first-frame note.
namespace detail {
inline std::atomic<bool> process_start_set{false};
inline Instant process_start_value;
}  // namespace detail
inline void record_process_start(Instant t) {
  if (!detail::process_start_set.load()) {
    detail::process_start_value = t;
    detail::process_start_set.store(true);
  }
}
inline std::optional<Instant> process_start() {
  if (!detail::process_start_set.load()) return std::nullopt;
  return detail::process_start_value;
}

}  // namespace zavrin
