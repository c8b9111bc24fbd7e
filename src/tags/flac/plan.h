#pragma once
// The write plan of a FLAC file: the ID3v2 tag that stood in front of "fLaC", "fLaC",
// the kept metadata blocks (STREAMINFO first), one new VORBIS_COMMENT block, the
// pictures, 8192 bytes of padding, then the audio frames.
//
// A save changes only the fields whose value changes, and drops nothing it has no
// field for. Every stored comment keeps its exact bytes and its place unless it
// belongs to a field that changes; those give way to the field's new comment, written
// after the kept ones. Comments that are no tags at all (no "=", no name, bytes that
// are not UTF-8) and the vendor text always stay. The picture that shows the cover
// gives way only to a new cover; every other picture stays as stored. The ID3v2 tag
// in front (not standard, but common, with frames other programs put there) stays
// byte for byte unless it shows the cover that changes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tags/read.h"
#include "tags/save/pieces.h"

namespace zavrin {

// `song` must hold a FLAC layout; `wanted` is normalised. Fails when a block would
// not fit the 24-bit length of a block header (a cover of 16 MB or more).
PlanResult plan_flac(const ParsedFile& song, const TagSet& wanted);

// The body of a PICTURE block with an empty description and zero dimensions.
std::vector<std::uint8_t> build_flac_picture_block(std::uint32_t picture_type, const std::string& mime,
                                                   const std::vector<std::uint8_t>& data);

// The cover a FLAC reader finds in the file plan_flac writes for `wanted`: the wanted
// cover, or, without one, the picture the reader takes once the one that showed the
// cover is gone.
std::optional<CoverArt> flac_cover_after_save(const ParsedFile& song, const TagSet& wanted);

inline constexpr std::uint64_t flac_max_block = 0xFFFFFF;
inline constexpr std::uint64_t flac_padding = 8192;

}  // namespace zavrin
