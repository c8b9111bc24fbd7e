#pragma once
// Reading ID3v2 tags (versions 2.2, 2.3 and 2.4): frames out of one tag, then a
// TagSet out of the frames of one or more tags.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"
#include "tags/id3/frames.h"
#include "tags/tagset.h"
#include "tags/util/io.h"

namespace zavrin {

// Largest body a compressed frame may inflate to; larger frames are dropped.
inline constexpr std::uint64_t id3_inflate_limit = 64ull << 20;

// The frames of one tag, given from its "ID3" header on (the caller checked "ID3" and
// a version of 2, 3 or 4). Never fails: what cannot be read ends the list or is left
// out (frames that do not inflate within their declared size and the hard limit, 2.2
// frames without a 2.3 counterpart). Encrypted frames are kept as they are stored
// (Id3Frame::flags), the frames in CHAP and CTOC frames are read into `embedded`, and
// version 2.2 ids become their 2.3 ones by the standard's table.
std::vector<Id3Frame> parse_id3v2_frames(std::span<const std::uint8_t> tag);

// Whether a frame that ends at `end` of a frame area of `area_size` bytes lines up
// with what may follow a frame: the end of the area, padding (zero bytes), or the
// header of a frame whose body fits in the area (its size syncsafe or plain). `next`
// holds the bytes at `end`: 10, or all that is left when fewer.
bool id3_frame_lines_up(std::uint64_t area_size, std::uint64_t end, std::span<const std::uint8_t> next,
                        bool syncsafe);

// The body size of the version 2.4 frame whose header is at `pos` of a frame area of
// `area_size` bytes. The format has syncsafe sizes, but iTunes wrote plain 32-bit ones
// (as version 2.3 has them): as the established readers do, the plain reading is taken
// when only it lines up with what follows the frame. `peek(offset, count)` gives the
// area's bytes at an offset.
template <class Peek>
std::uint64_t id3v24_frame_size(const std::uint8_t* header, std::uint64_t pos, std::uint64_t area_size,
                                Peek&& peek) {
  const std::uint64_t syncsafe = load_syncsafe(header + 4);
  const std::uint64_t plain = load_u32_be(header + 4);
  if (plain == syncsafe) return syncsafe;
  auto lines_up = [&](std::uint64_t size, bool as_syncsafe) {
    const std::uint64_t end = pos + 10 + size;  // below 2^34 past pos: no wrap
    if (end > area_size) return false;
    return id3_frame_lines_up(area_size, end, peek(end, std::min<std::uint64_t>(10, area_size - end)), as_syncsafe);
  };
  if (lines_up(syncsafe, true) || !lines_up(plain, false)) return syncsafe;
  return plain;
}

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
