#pragma once
// The program's icon for its window, made at build time from assets/zavrin.svg
// (the same picture the desktop entry shows).
#include "platform/window.h"

namespace zavrin {

// The embedded icon decoded; empty when the build made none.
WindowIcon app_window_icon();

}  // namespace zavrin
