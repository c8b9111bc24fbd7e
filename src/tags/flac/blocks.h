#pragma once
// Bodies of the FLAC metadata blocks the reader looks into (PICTURE and
// STREAMINFO; Vorbis comments are in vorbis.h).
#include <cstdint>
#include <optional>
#include <span>

#include "tags/flac/flac_layout.h"
#include "tags/util/io.h"

namespace zavrin {

// A PICTURE body (big-endian lengths): type, MIME (normalised to "image/png" or
// "image/jpeg"), data cut at the body's end. Fields the body is too short for count
// as 0, and the picture comes back cut short.
Partial<FlacPicture> parse_flac_picture_block(std::span<const std::uint8_t> body);

// True when `prefix`, the first bytes of a PICTURE body, holds every field before the
// data and at least one data byte: parse_flac_picture_block then gives the same
// type, MIME and emptiness from the prefix as from the whole body.
bool flac_picture_prefix_decides(std::span<const std::uint8_t> prefix);

// Seconds from the first 18 bytes of a STREAMINFO body: total samples ÷ sample
// rate; none when the body is shorter or the rate is 0.
std::optional<double> streaminfo_duration(std::span<const std::uint8_t> body);

}  // namespace zavrin
