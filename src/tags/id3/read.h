#pragma once
// Reading ID3v2 tags (versions 2.2, 2.3 and 2.4): frames out of one tag, then a
// TagSet out of the frames of one or more tags.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"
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

// The frames of the ID3v2 tag that starts at `offset` of an open file, reading at most
// `length` bytes (the tag is cut to its own size, `length` and the file). None when
// fewer than 10 bytes are there or they are no ID3v2 header.
// With `picture_bytes` false, the picture of an APIC frame is not read: the frame's
// body ends a little after the picture's first byte, which still tells a picture
// from an empty one and keeps its MIME and type. Such frames are fit for
// tags_from_id3_frames (the cover then holds only those first bytes), not for a save.
Result<std::vector<Id3Frame>, IoError> read_id3v2_frames_at(const File& file, std::uint64_t file_size,
                                                            std::uint64_t offset, std::uint64_t length,
                                                            bool picture_bytes);

// The TagSet of the frames (not normalised).
TagSet tags_from_id3_frames(const std::vector<Id3Frame>& frames);

}  // namespace zavrin
