#pragma once
// The one table that maps Vorbis comment names onto TagSet keys. The reader
// uses it to fill tags; the FLAC writer uses it to tell which field each stored
// comment belongs to, and writes each field under the name the table gives first.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tags/flac/flac_layout.h"
#include "tags/util/io.h"

namespace zavrin {

// `upper_name` must already be upper-cased; returns the TagSet key ("title",
// "trackNo", …) or nothing for a name the program does not manage.
std::optional<std::string_view> vorbis_key_field(std::string_view upper_name);

// The name the writer gives a field's comment ("title" → "TITLE", "trackNo" →
// "TRACKNUMBER", "explicit" → "ITUNESADVISORY"); empty for "cover" and unknown keys.
std::string_view vorbis_name_of_key(std::string_view key);

// A comment name upper-cased the way every comparison of names does it (full
// Unicode upper case, so "tıtle" and "TITLE" are one name to the reader and
// the writer alike).
std::string vorbis_name_upper(std::string_view name);

struct VorbisComments {
  std::string vendor;                   // its exact bytes
  std::vector<VorbisComment> comments;  // every one, with its exact bytes
};

// Reads one VORBIS_COMMENT block body (little-endian lengths): the vendor text and
// every comment, each with its bytes as stored and its name and value decoded
// (invalid UTF-8 replaced, not trimmed). Texts that run past the body are cut at its
// end; a body too short for the vendor length or the comment count comes back cut
// short. A comment without "=" or without a name is kept, without a name.
Partial<VorbisComments> parse_vorbis_comment_block(std::span<const std::uint8_t> body);

}  // namespace zavrin
