#pragma once
// The clock the view's animations read (the card's entry, the track reveal, the
// banner): one reading per frame. The shell installs its own clock here at start-up,
// so the view and the shell agree on what "now" is even when a test drives the
// shell's clock by hand.
#include "platform/instant.h"

namespace zavrin {

using ViewClock = Instant (*)();
// nullptr puts the real monotonic clock back.
void set_view_clock(ViewClock clock);
Instant view_now();

}  // namespace zavrin
