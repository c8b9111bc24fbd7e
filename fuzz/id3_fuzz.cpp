// Feeds each input to the ID3v2 frame parser and the TagSet builder, and to the
// picture probes, without a file in between.
#include <cstdint>
#include <span>

#include "tags/id3/read.h"
#include "tags/util/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  if (size >= 10 && zavrin::id3v2_tag_size(bytes) != 0) {
    auto frames = zavrin::parse_id3v2_frames(bytes);
    (void)zavrin::tags_from_id3_frames(frames);
  }
  (void)zavrin::picture_size(bytes);
  (void)zavrin::is_cmyk_jpeg(bytes);
  return 0;
}
