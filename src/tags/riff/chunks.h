#pragma once
// The top-level chunk walk of WAV (RIFF, little-endian) and AIFF/AIFC (FORM,
// big-endian) files, and the LIST/INFO id table. The WAV/AIFF writer re-uses
// the table to recognise the INFO items it rewrites.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"
#include "tags/riff/riff_layout.h"

namespace zavrin {

// The TagSet key of a LIST/INFO item id (INAM "title", IART "artist", IPRD
// "album", ICRD "year", IGNR "genre", ITRK and IPRT "trackNo", ICOP "copyright").
std::optional<std::string_view> riff_info_field(std::string_view id);

enum class ChunkOrder { Little, Big };

struct ChunkWalk {
  std::vector<RiffChunk> chunks;
  std::optional<std::size_t> audio;  // index of the first audio chunk
};

// Walks the chunks from offset 12. `audio_id` is "data" (WAV) or "SSND" (AIFF).
// Fails with a message when the audio chunk's size cannot be trusted, including
// when bytes after it are not covered by any chunk (a stored size that is 0 or
// too small would make a save drop them).
Result<ChunkWalk, IoError> walk_chunks(const File& file, std::uint64_t file_size, ChunkOrder order,
                                       std::string_view audio_id);

// The message for an audio chunk whose size cannot be used.
inline constexpr const char* audio_chunk_size_message =
    "this file’s audio chunk has no usable size (it may still be recording, or be cut short)";

}  // namespace zavrin
