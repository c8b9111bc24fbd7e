#include "tags/riff/chunks.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "tags/id3/read.h"
#include "tags/util/io.h"
#include "tags/util/text.h"

namespace zavrin {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kInfoIds{{
    {"INAM", "title"},
    {"IART", "artist"},
    {"IPRD", "album"},
    {"ICRD", "year"},
    {"IGNR", "genre"},
    {"ITRK", "trackNo"},
    {"IPRT", "trackNo"},
    {"ICOP", "copyright"},
}};

std::uint32_t load_size(const std::uint8_t* p, ChunkOrder order) {
  return order == ChunkOrder::Little ? load_u32_le(p) : load_u32_be(p);
}

bool printable_id(const std::uint8_t* p) {
  return std::all_of(p, p + 4, [](std::uint8_t b) { return b >= 0x20 && b <= 0x7E; });
}

// An id a real writer would use: letters, digits and inner spaces.
bool plain_id(const std::uint8_t* p) {
  if (p[0] == ' ') return false;
  return std::all_of(p, p + 4, [](std::uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == ' ';
  });
}

// A chunk header at `at` inside `look` (which starts at file offset `base`)
// whose body fits in the file.
bool fitting_plain_header(std::span<const std::uint8_t> look, std::uint64_t base, std::uint64_t at,
                          std::uint64_t file_size, ChunkOrder order) {
  if (!fits(look.size(), at, 8) || !plain_id(look.data() + at)) return false;
  const std::uint64_t header_end = base + at + 8;
  return header_end <= file_size && load_size(look.data() + at + 4, order) <= file_size - header_end;
}

// Whether the writer left out the pad byte after an odd-sized body that ends at
// `base`, where `look` starts (`limit` is where the chunks or items must end). The
// pad byte should be 0; without it the next header starts right at the body's end,
// and stepping over a "pad" would misread (and hide) everything after it.
bool pad_left_out(std::span<const std::uint8_t> look, std::uint64_t base, std::uint64_t limit, ChunkOrder order) {
  return !look.empty() && look[0] != 0 && fitting_plain_header(look, base, 0, limit, order) &&
         !fitting_plain_header(look, base, 1, limit, order);
}

}  // namespace

std::vector<InfoItemSpan> info_items(std::span<const std::uint8_t> body) {
  std::vector<InfoItemSpan> items;
  if (body.size() < 12 || std::string_view(reinterpret_cast<const char*>(body.data()), 4) != "INFO") return items;
  const std::uint64_t length = body.size();
  std::uint64_t pos = 4;
  while (fits(length, pos, 8)) {
    const std::uint64_t size = load_u32_le(body.data() + pos + 4);
    const std::uint64_t start = pos + 8;
    const std::uint64_t end = std::min(start + size, length);  // below 2^33: no wrap
    items.push_back(InfoItemSpan{std::string(reinterpret_cast<const char*>(body.data() + pos), 4), start,
                                 end - start});
    const bool pad_missing = size % 2 == 1 && pad_left_out(body.subspan(end), end, length, ChunkOrder::Little);
    pos = end + (size % 2 == 1 && !pad_missing ? 1 : 0);
    if (end < start + size) break;
  }
  return items;
}

std::optional<std::string_view> riff_info_field(std::string_view id) {
  for (const auto& [info_id, key] : kInfoIds) {
    if (info_id == id) return key;
  }
  return std::nullopt;
}

namespace {

// The walk over the first `file_size` bytes of the file.
Result<ChunkWalk, IoError> walk_within(const File& file, std::uint64_t file_size, ChunkOrder order,
                                       std::string_view audio_id) {
  ChunkWalk walk;
  if (file_size < 20) return walk;
  std::vector<bool> runs_past_end;
  std::uint64_t offset = 12;
  while (offset <= file_size && file_size - offset >= 8) {
    std::vector<std::uint8_t> header = TRY(read_at(file, file_size, offset, 8));
    std::uint64_t stored = 0;
    if (header.size() < 8) {
      walk.cut_short = true;
      header.resize(8, 0);
    } else {
      stored = load_size(header.data() + 4, order);
    }
    if (!printable_id(header.data())) break;
    RiffChunk chunk;
    chunk.id = latin1_to_utf8(std::span<const std::uint8_t>(header.data(), 4));
    chunk.offset = offset;
    const bool is_audio = chunk.id == audio_id;
    const std::uint64_t available = file_size - offset - 8;
    // One byte short is tolerated: a writer that forgot the pad byte of an
    // odd-sized audio chunk at the very end.
    if (is_audio && (stored == 0xFFFFFFFFu || (stored != 0 && stored > available + 1))) {
      return err(read_error(audio_chunk_size_message));
    }
    chunk.size = std::min(stored, available);
    runs_past_end.push_back(stored > available);
    walk.runs_past_end = walk.runs_past_end || stored > available;
    const std::uint64_t body_end = offset + 8 + chunk.size;
    bool pad = false;
    if (chunk.size % 2 == 1 && body_end < file_size) {
      pad = !pad_left_out(TRY(read_at(file, file_size, body_end, 9)), body_end, file_size, order);
    }
    chunk.span = 8 + chunk.size + (pad ? 1 : 0);
    if (is_audio && !walk.audio) walk.audio = walk.chunks.size();
    walk.chunks.push_back(std::move(chunk));
    offset += walk.chunks.back().span;
  }

  if (walk.audio) {
    const std::size_t a = *walk.audio;
    const bool audio_is_last = a + 1 == walk.chunks.size();
    // Bytes right after the audio chunk that no chunk covers: its stored size is
    // smaller than the audio really there, and a save would drop the rest.
    if (audio_is_last && offset < file_size) {
      // A tag some taggers append raw after the audio (ID3v2, or an ID3v1
      // block) is not sound; anything else may be.
      const auto tail = TRY(read_at(file, file_size, offset, 3));
      const bool tag_tail = tail.size() == 3 && (std::equal(tail.begin(), tail.end(), "ID3") ||
                                                 std::equal(tail.begin(), tail.end(), "TAG"));
      if (!tag_tail) return err(read_error(audio_chunk_size_message));
    }
    if (!audio_is_last && runs_past_end[a + 1]) {
      // A "chunk" claiming to run past the end right after the audio is most
      // likely more audio. AIFF saves insert their tag chunk right after SSND,
      // and an empty WAV "data" chunk would leave it unverified.
      const std::uint64_t stored_audio = walk.chunks[a].size;
      if (order == ChunkOrder::Big || stored_audio == 0) return err(read_error(audio_chunk_size_message));
    }
  }
  return walk;
}

}  // namespace

std::uint64_t chunks_end(const std::vector<RiffChunk>& chunks) {
  return chunks.empty() ? 12 : sat_add_u64(chunks.back().offset, chunks.back().span);
}

namespace {

// Where an APEv2 (or APEv1) tag that ends at `end` starts: its 32-byte footer
// ("APETAGEX", version, size of items and footer, item count, flags) ends there, and
// a header of 32 more bytes comes first when the flags say so. None when no such tag
// ends there, or it would reach into the container's first 12 bytes.
Result<std::optional<std::uint64_t>, IoError> ape_tag_start(const File& file, std::uint64_t file_size,
                                                            std::uint64_t end) {
  constexpr std::uint64_t footer_size = 32;
  if (end < 12 + footer_size) return std::optional<std::uint64_t>{};
  const auto footer = TRY(read_at(file, file_size, end - footer_size, footer_size));
  if (footer.size() != footer_size || std::string_view(reinterpret_cast<const char*>(footer.data()), 8) != "APETAGEX")
    return std::optional<std::uint64_t>{};
  const std::uint64_t size = load_u32_le(footer.data() + 12);
  const std::uint32_t flags = load_u32_le(footer.data() + 20);
  const bool is_header = flags & 0x20000000u, has_header = flags & 0x80000000u;
  const std::uint64_t total = size + (has_header ? footer_size : 0);
  if (is_header || size < footer_size || total > end - 12) return std::optional<std::uint64_t>{};
  const std::uint64_t start = end - total;
  if (has_header) {
    const auto head = TRY(read_at(file, file_size, start, 8));
    if (std::string_view(reinterpret_cast<const char*>(head.data()), head.size()) != "APETAGEX")
      return std::optional<std::uint64_t>{};
  }
  return std::optional<std::uint64_t>{start};
}

}  // namespace

Result<ChunkWalk, IoError> walk_chunks(const File& file, std::uint64_t file_size, ChunkOrder order,
                                       std::string_view audio_id) {
  // Tags some taggers append after the container: an ID3v1 block, an APEv2 tag, or
  // both (the ID3v1 block last). When every chunk fits before them, the chunks end
  // there and the tags are no chunk (taken for one, an APE tag would have its
  // "size" rewritten by a save); a chunk that claims their bytes (audio that happens
  // to hold "TAG" there) makes them part of the file.
  constexpr std::uint64_t id3v1_size = 128;
  std::vector<std::uint64_t> starts;  // where the trailer may start, earliest first
  std::uint64_t ape_end = file_size;
  if (file_size >= 12 + id3v1_size) {
    const std::uint64_t at = file_size - id3v1_size;
    const auto tag = TRY(read_at(file, file_size, at, 3));
    if (tag.size() == 3 && std::equal(tag.begin(), tag.end(), "TAG")) {
      starts.push_back(at);
      ape_end = at;
    }
  }
  if (const auto ape = TRY(ape_tag_start(file, file_size, ape_end))) starts.insert(starts.begin(), *ape);
  for (const std::uint64_t at : starts) {
    auto before = walk_within(file, at, order, audio_id);
    if (before && before->audio && !before->runs_past_end) {
      before->trailer_at = at;
      return before;
    }
  }
  return walk_within(file, file_size, order, audio_id);
}

Result<std::vector<RawTag>, IoError> raw_id3v2_tags(const File& file, std::uint64_t file_size, std::uint64_t from,
                                                    std::uint64_t limit) {
  std::vector<RawTag> tags;
  std::uint64_t at = from;
  while (at < limit) {
    const auto head = TRY(read_at(file, file_size, at, std::min<std::uint64_t>(10, limit - at)));
    const std::uint64_t size = id3v2_tag_size(head);
    if (size == 0) break;
    tags.push_back(RawTag{at, std::min(size, limit - at)});
    at = sat_add_u64(at, size);
  }
  return tags;
}

}  // namespace zavrin
