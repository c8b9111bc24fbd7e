#pragma once
// The cover's pictures made off the UI thread: after each frame the sizes it drew
// as the stand-in go to a cover job (the one decode of a cover id, or a resample of
// the picture an earlier job decoded), each on a worker thread of its own; what the
// jobs make comes back as CoverReady and goes into the UiState's CoverPictures for
// the next frame. A newer cover raises the older jobs' cancel flag (they stop between
// rows) and its results are dropped. The conversion of a CMYK cover to an RGB JPEG
// runs on a worker too, and brings the new picture's pixmaps with it.
#include <vector>

#include "app/state.h"
#include "ui/cover_pictures.h"
#include "ui/events.h"

namespace zavrin {

// Hands the sizes a frame drawn at `scale` wanted (ViewFrame::cover_wants) to a job,
// unless one is already out for them or the cover is refused. While the cover's
// decode is out, further sizes wait for it (the next frame asks again).
void ask_for_covers(App& app, const std::vector<CoverWant>& wants, double scale);

// A cover job's result (UserEvent::CoverReady).
void take_cover_ready(App& app, CoverMade made);

// The ConvertCover step: starts converting the open release's CMYK cover, unless a
// conversion is already out.
void start_cover_conversion(App& app);

// A conversion's result: replaces the cover it was started for, when that is still
// the release's CMYK cover and the conversion is still awaited, or notes the failure.
void take_cover_converted(App& app, UserEvent::CoverConverted converted);

// A conversion out is no longer awaited (its result will be dropped): the fix steps
// it belonged to were cleared.
void forget_cover_conversion(App& app);

}  // namespace zavrin
