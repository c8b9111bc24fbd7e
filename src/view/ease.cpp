/*
 * Turns animation time into eased progress by finding the Bézier parameter that matches x, then
 * evaluating y there.
 */
#include "view/ease.h"

#include <cmath>

namespace zavrin {

double entry_ease(double p) {
  if (!(p > 0)) return 0;  // NaN too
  if (p >= 1) return 1;
  auto x = [](double t) { return 0.6 * (1 - t) * (1 - t) * t + 0.6 * (1 - t) * t * t + t * t * t; };
  auto y = [](double t) { return 2.4 * (1 - t) * (1 - t) * t + 3 * (1 - t) * t * t + t * t * t; };
  double lo = 0, hi = 1;
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    if (p > x(mid))
      lo = mid;
    else
      hi = mid;
  }
  return y((lo + hi) / 2);
}

double entry_ease_after(double elapsed_seconds, double duration_seconds) {
  // With a zero duration, positive elapsed time counts as finished (1) and the rest as not begun
  // (0), so nothing divides by zero.
  if (!(elapsed_seconds > 0) || !(duration_seconds > 0)) return entry_ease(elapsed_seconds > 0 ? 1 : 0);
  return entry_ease(std::fmin(elapsed_seconds / duration_seconds, 1.0));
}

}  // namespace zavrin
