#pragma once
// What changed between two accessible trees, as the events readers listen to: names,
// states, children coming and going, text typed or deleted and the caret, a list's
// selection, and a live block (a toast, the banner, the crash sheet) to be spoken.
// Focus changes come last, the old focus leaving before the new one arrives.
#include <vector>

#include "platform/accessible.h"

namespace zavrin {

std::vector<AccessEvent> tree_changes(const AccessNode& before, const AccessNode& after);

}  // namespace zavrin
