#pragma once
// The write plan of a WAV or AIFF file: every chunk carried over in its order but the
// old tag chunks, a new ID3v2.3 tag chunk ("id3 " before a WAV's "data", "ID3 " after
// an AIFF's "SSND"), a rebuilt LIST/INFO in WAV, the AIFF NAME and AUTH chunks that
// exist rewritten, and a freshly computed container size.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "tags/read.h"
#include "tags/save/pieces.h"

namespace zavrin {

// `song` must hold a RIFF layout; `wanted` is normalised. LIST bodies are read from
// the open song file.
PlanResult plan_riff_aiff(const ParsedFile& song, const TagSet& wanted, const File& file,
                          std::uint64_t file_size);

// Id, 32-bit length (little-endian when `little_endian`), body, and a zero pad byte
// after an odd-sized body (not counted in the length).
std::vector<std::uint8_t> riff_chunk(std::string_view id, const std::vector<std::uint8_t>& body,
                                     bool little_endian);

// Appends one LIST/INFO item: id, 32-bit little-endian length, value, pad byte.
void info_subchunk(std::vector<std::uint8_t>& info, std::string_view id,
                   const std::vector<std::uint8_t>& value);

inline constexpr const char* too_big_for_riff = "the tags would make this file bigger than 4 GB";

}  // namespace zavrin
