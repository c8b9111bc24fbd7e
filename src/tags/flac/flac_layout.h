#pragma once
// The structure of a FLAC file's metadata as read, kept so that a writer can
// rebuild the file: every block, every Vorbis comment and the vendor text as their
// exact bytes, every picture, and the ID3v2 tag that may stand in front of "fLaC".
#include <cstdint>
#include <string>
#include <vector>

#include "tags/id3/frames.h"

namespace zavrin {

struct FlacBlock {
  std::uint64_t offset = 0;  // position of the block's 4-byte header in the file
  std::uint64_t length = 0;  // body length from the header
  std::uint8_t block_type = 0;  // the 7-bit type (0 STREAMINFO, 1 PADDING, 4 VORBIS_COMMENT, 6 PICTURE…)
};

struct FlacPicture {
  std::string mime;  // "image/png" or "image/jpeg"
  std::vector<std::uint8_t> data;
  std::uint32_t picture_type = 0;  // 3 = front cover
};

// One comment of a VORBIS_COMMENT block. `stored` holds its bytes exactly (they need
// not be UTF-8, nor hold an "="), so a save can write back any comment it does not
// replace as it was; `name` and `value` are the text before and after the first "=",
// with invalid UTF-8 replaced. A comment without "=" or with nothing before it has no
// name and is no tag.
struct VorbisComment {
  std::string stored;
  std::string name;
  std::string value;
  bool operator==(const VorbisComment&) const = default;
};

struct FlacLayout {
  std::vector<FlacBlock> blocks;
  // Every comment of every VORBIS_COMMENT block, in order.
  std::vector<VorbisComment> comments;
  // The vendor text of the last VORBIS_COMMENT block, its exact bytes; the product
  // name when the file has no such block.
  std::string vendor = "Zavrin";
  std::vector<FlacPicture> pictures;  // one per PICTURE block, in block order
  // The ID3v2 tag in front of "fLaC": its length (0 without one; the stream starts
  // there) and its frames.
  std::uint64_t id3_length = 0;
  std::vector<Id3Frame> id3_frames;
};

}  // namespace zavrin
