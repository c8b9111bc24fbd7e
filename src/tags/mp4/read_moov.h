#pragma once
// The "moov" atom of an M4A file read without its cover: a 300 KB picture is most
// of a typical moov, and the intake keeps one cover per release.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"
#include "tags/mp4/mp4_layout.h"
#include "tags/util/io.h"

namespace zavrin {

// How many value bytes of a "covr" picture a read without picture bytes keeps.
inline constexpr std::uint64_t kept_cover_bytes = 16;

// The first moov/udta/meta/ilst of a moov atom held in `moov` (`root` spans it); cut
// short when one of the walks to it was.
Partial<std::optional<AtomSpan>> find_ilst(std::span<const std::uint8_t> moov, const AtomSpan& root);

// The moov atom's bytes in `scratch` (grown as needed, kept by the caller), except
// the value bytes past the first kept_cover_bytes of the first "data" of every
// "covr" item in find_ilst's list: those hold whatever `scratch` held before. Only
// a "covr" value may be looked at there, cut to kept_cover_bytes. None when the
// atom does not lend itself to that (the caller then reads it whole).
Result<std::optional<std::span<const std::uint8_t>>, IoError> read_moov_without_pictures(
    const File& file, std::uint64_t file_size, const Mp4Atom& moov, std::vector<std::uint8_t>& scratch);

}  // namespace zavrin
