#pragma once
// Bodies of the FLAC metadata blocks the reader looks into (PICTURE and
// STREAMINFO; Vorbis comments are in vorbis.h).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

// The picture a reader takes as the song's cover: the first front cover (type 3)
// that holds bytes, else the first picture of any type that does. A picture without
// bytes is no cover (taggers leave such blocks behind). None without such a picture.
// `leave_out`: a picture to pass over (one a save removes).
std::optional<std::size_t> flac_cover_index(const std::vector<FlacPicture>& pictures,
                                            std::optional<std::size_t> leave_out = std::nullopt);

// Seconds from the first 18 bytes of a STREAMINFO body: total samples ÷ sample
// rate; none when the body is shorter or the rate is 0.
std::optional<double> streaminfo_duration(std::span<const std::uint8_t> body);

}  // namespace zavrin
