#pragma once
// The write plan of an M4A file: the "moov" atom rebuilt with a new
// moov/udta/meta/ilst list (unmanaged items kept byte for byte), the chunk offsets
// that the moov's change of size moves corrected, every other top-level atom copied.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tags/read.h"
#include "tags/save/pieces.h"
#include "tags/util/io.h"

namespace zavrin {

// `song` must hold an MP4 layout; `wanted` is normalised.
PlanResult plan_m4a(const ParsedFile& song, const TagSet& wanted);

// Size (8 + the pieces), type, pieces.
std::vector<std::uint8_t> mp4_atom(std::string_view atom_type,
                                   const std::vector<std::span<const std::uint8_t>>& pieces);

// One "stco" or "co64" table inside a moov buffer.
struct ChunkOffsetTable {
  std::uint64_t entries_at = 0;  // first entry: the table's content + 8
  bool is_co64 = false;          // 64-bit entries
  std::uint32_t count = 0;       // entries as stored
};

// Every chunk-offset table under `span`, depth first through the containers that
// hold them.
Partial<std::vector<ChunkOffsetTable>> mp4_chunk_offset_tables(std::span<const std::uint8_t> bytes,
                                                               const AtomSpan& span);

// Where every chunk of the song points, told so that a correct save leaves the list
// unchanged: each chunk offset as (index of the audio range it falls in, distance from
// that range's start); an offset outside every audio range keeps its absolute value
// under the index UINT64_MAX. Empty for a layout that is not MP4; cut short when a
// table ran past the moov (the list then ends there).
struct ChunkPosition {
  std::uint64_t range = 0;
  std::uint64_t offset = 0;
  bool operator==(const ChunkPosition&) const = default;
};
Partial<std::vector<ChunkPosition>> mp4_chunk_offsets(const ParsedFile& song);

}  // namespace zavrin
