#pragma once
// After a track's writers, producers or genre is committed: the offer to use the
// value on every track of the release (the banner).
#include <string_view>

#include "app/state.h"

namespace zavrin {

// Shows the banner for the role field (the writers, the producers or the genre) of the
// track just committed, unless the release has one track, the value is empty or
// every other track already holds it. It hides itself 10 s later.
void offer_banner(App& app, const Track& committed, Role role);

}  // namespace zavrin
