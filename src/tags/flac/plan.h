#pragma once
// The write plan of a FLAC file: "fLaC", the kept metadata blocks (STREAMINFO first),
// one new VORBIS_COMMENT block, the kept pictures that are not covers, the new front
// cover, 8192 bytes of padding, then the audio frames.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tags/read.h"
#include "tags/save/pieces.h"

namespace zavrin {

// `song` must hold a FLAC layout; `wanted` is normalised. Fails when a block would
// not fit the 24-bit length of a block header (a cover of 16 MB or more).
PlanResult plan_flac(const ParsedFile& song, const TagSet& wanted);

// The stored comments that stay: every one whose name does not map to a tag field
// and is not a cover-art comment, name and value exactly as stored.
std::vector<std::pair<std::string, std::string>> kept_vorbis_comments(
    const std::vector<std::pair<std::string, std::string>>& comments);

// The body of a PICTURE block with an empty description and zero dimensions.
std::vector<std::uint8_t> build_flac_picture_block(std::uint32_t picture_type, const std::string& mime,
                                                   const std::vector<std::uint8_t>& data);

// The cover a FLAC reader finds in the file plan_flac writes for `wanted`: the wanted
// cover, or, without one, the first kept picture that is not a cover.
std::optional<CoverArt> flac_cover_after_save(const ParsedFile& song, const TagSet& wanted);

inline constexpr std::uint64_t flac_max_block = 0xFFFFFF;
inline constexpr std::uint64_t flac_padding = 8192;

}  // namespace zavrin
