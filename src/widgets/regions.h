#pragma once
// Recording where a widget can be pressed: the frame's hit regions, cut to the
// clip of the area that scrolls them.
#include <cstdint>
#include <string>
#include <vector>

#include "render/scene.h"
#include "ui/place.h"
#include "ui/view_frame.h"

namespace zavrin {

// A region's rectangle cut to a clip rectangle (never inverted).
Rect clip_region(Rect box, Rect clip);

// Records a clickable area of this frame; the second form cuts it to a clip first.
void add_region(std::vector<HitRegion>& regions, Rect box, Place place);
void add_region(std::vector<HitRegion>& regions, Rect box, Rect clip, Place place);

// Records what a screen reader is told of a control or block of this frame.
void add_label(ViewFrame& frame, Place place, Rect box, std::string name, std::string value = {},
               std::string description = {}, std::uint8_t flags = 0);

}  // namespace zavrin
