// Feeds each input to the ID3v2 frame parser, the TagSet builder and the tag writer
// (which converts every frame it keeps), to the picture
// probes and to the MP3 frame search, without a file in between. The frame search
// must give the same duration from a short prefix as from the whole window whenever
// the prefix claims to decide.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tags/id3/read.h"
#include "tags/id3/write.h"
#include "tags/mp3/duration.h"
#include "tags/util/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  if (size >= 10 && zavrin::id3v2_tag_size(bytes) != 0) {
    auto frames = zavrin::parse_id3v2_frames(bytes);
    const zavrin::TagSet read = zavrin::tags_from_id3_frames(frames);
    (void)zavrin::build_id3v2_tag(read, frames);
    (void)zavrin::build_id3v2_tag(zavrin::TagSet{}, frames);
  }
  (void)zavrin::picture_size(bytes);
  (void)zavrin::is_cmyk_jpeg(bytes);
  const std::size_t window = std::min<std::size_t>(size, 65536);
  const double whole = zavrin::mp3_duration(bytes.first(window), size);
  for (std::size_t cut : {std::size_t{64}, std::size_t{600}, std::size_t{4096}}) {
    if (cut >= window) break;
    auto part = zavrin::mp3_duration_from_prefix(bytes.first(cut), size);
    if (part && *part != whole) std::abort();
  }
  return 0;
}
