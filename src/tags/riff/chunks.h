#pragma once
// The top-level chunk walk of WAV (RIFF, little-endian) and AIFF/AIFC (FORM,
// big-endian) files, and the LIST/INFO id table. The WAV/AIFF writer re-uses
// the table to recognise the INFO items it rewrites.
#include <cstdint>
#include <optional>
#include <span>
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

// One item of a LIST/INFO body: its id (the four bytes as they are) and where its
// value lies in the body (cut to the body's end).
struct InfoItemSpan {
  std::string id;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// The items of a LIST body that starts with "INFO", in order. Like the chunk walk, an
// odd-sized value whose pad byte the writer left out is followed by the next item
// right away: a plausible item header there is taken instead of stepping over a pad.
std::vector<InfoItemSpan> info_items(std::span<const std::uint8_t> body);

struct ChunkWalk {
  std::vector<RiffChunk> chunks;
  std::optional<std::size_t> audio;  // index of the first audio chunk
  // Where the tags that some taggers append after the chunks start, when the file
  // ends with them: an APEv2 tag, an ID3v1 block (128 bytes from "TAG"), or an APEv2
  // tag followed by an ID3v1 block. The chunks were walked up to there.
  std::optional<std::uint64_t> trailer_at;
  bool runs_past_end = false;  // some chunk's stored size claims more than there is
  bool cut_short = false;      // a chunk header could not be read whole (the file ended)
};

// Walks the chunks from offset 12. `audio_id` is "data" (WAV) or "SSND" (AIFF).
// Fails with a message when the audio chunk's size cannot be trusted, including
// when bytes after it are not covered by any chunk (a stored size that is 0 or
// too small would make a save drop them). A file that ends with appended tags
// (`trailer_at`) right after chunks that all fit before them is walked up to them.
Result<ChunkWalk, IoError> walk_chunks(const File& file, std::uint64_t file_size, ChunkOrder order,
                                       std::string_view audio_id);

// Where the walked chunks end (the first byte after the last one's span).
std::uint64_t chunks_end(const std::vector<RiffChunk>& chunks);

// The raw ID3v2 tags that some taggers append after the chunks, one after another
// from `from` up to `limit`: where each starts and its size (the last one cut at
// `limit`). Where they end the first byte that is not such a tag follows.
struct RawTag {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};
Result<std::vector<RawTag>, IoError> raw_id3v2_tags(const File& file, std::uint64_t file_size, std::uint64_t from,
                                                    std::uint64_t limit);

// The message for an audio chunk whose size cannot be used.
inline constexpr const char* audio_chunk_size_message =
    "this file’s audio chunk has no usable size (it may still be recording, or be cut short)";

}  // namespace zavrin
