#pragma once
// Reading ID3v2 tags (versions 2.2, 2.3 and 2.4): frames out of one tag, then a
// TagSet out of the frames of one or more tags.
#include <cstdint>
#include <span>
#include <vector>

#include "tags/id3/frames.h"
#include "tags/tagset.h"

namespace zavrin {

// Largest body a compressed frame may inflate to; larger frames are dropped.
inline constexpr std::uint64_t id3_inflate_limit = 64ull << 20;

// The frames of one tag, given from its "ID3" header on (the caller checked "ID3" and
// a version of 2, 3 or 4). Never fails: what cannot be read ends the list or is left
// out (encrypted frames, frames that do not inflate within their declared size and
// the hard limit, unknown 2.2 frames).
std::vector<Id3Frame> parse_id3v2_frames(std::span<const std::uint8_t> tag);

// The whole size of an ID3v2 tag from its 10-byte header (header + syncsafe size,
// + 10 for a version 4 footer), or 0 when the bytes are not an ID3v2 header of
// version 2, 3 or 4.
std::uint64_t id3v2_tag_size(std::span<const std::uint8_t> header);

// The TagSet of the frames (not normalised).
TagSet tags_from_id3_frames(const std::vector<Id3Frame>& frames);

}  // namespace zavrin
