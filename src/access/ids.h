#pragma once
// The stable id of each accessible object: made from the place it stands for, so the
// same control (the same track, the same field, the same sheet button) keeps its id
// from frame to frame and a reader's position survives a redraw.
#include <cstdint>
#include <optional>

#include "ui/place.h"

namespace zavrin {

// The window's own object.
inline constexpr std::uint64_t frame_access_id = 1;

// The id of `place`'s object: its kind, sub and track id packed (never frame_access_id).
std::uint64_t access_id(const Place& place);

// The place an id was made from; none for the frame's id or an id no place makes.
std::optional<Place> place_of_access_id(std::uint64_t id);

}  // namespace zavrin
