#include "view/view_clock.h"

namespace zavrin {

namespace {
ViewClock g_clock = nullptr;  // UI thread only
}

void set_view_clock(ViewClock clock) { g_clock = clock; }

Instant view_now() { return g_clock ? g_clock() : monotonic_now(); }

}  // namespace zavrin
