#pragma once
// The structure of a FLAC file's metadata as read, kept so that a writer can
// rebuild the file: every block, every Vorbis comment exactly as stored, the
// vendor text and every picture.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

struct FlacLayout {
  std::vector<FlacBlock> blocks;
  // Every comment of every VORBIS_COMMENT block: name and value as stored
  // (invalid UTF-8 replaced, not trimmed, case kept).
  std::vector<std::pair<std::string, std::string>> comments;
  std::string vendor = "Zavrin";
  std::vector<FlacPicture> pictures;
};

}  // namespace zavrin
