#pragma once
// The easing of the view's entry animations (card column, banner, track reveal):
// the cubic Bézier with control points (0.2, 0.8) and (0.2, 1.0), solved for x by
// forty bisection steps.
namespace zavrin {

// Progress p (0 … 1, clamped) eased. The ends are exact: 0 gives 0 and 1 gives 1,
// so a finished animation draws the same values as no animation (bisection alone
// would land a hair off either end, and every frame after would differ from the
// resting one).
double entry_ease(double p);

// min(elapsed / duration, 1), 0 for an instant in the future, then eased.
double entry_ease_after(double elapsed_seconds, double duration_seconds);

}  // namespace zavrin
