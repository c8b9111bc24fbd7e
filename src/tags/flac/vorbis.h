#pragma once
// The one table that maps Vorbis comment names onto TagSet keys. The reader
// uses it to fill tags; the FLAC writer uses it to tell the comments it
// manages from those it carries over.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavrin {

// `upper_name` must already be upper-cased; returns the TagSet key ("title",
// "trackNo", …) or nothing for a name the program does not manage.
std::optional<std::string_view> vorbis_key_field(std::string_view upper_name);

// A comment name upper-cased the way every comparison of names does it (full
// Unicode upper case, so "tıtle" and "TITLE" are one name to the reader and
// the writer alike).
std::string vorbis_name_upper(std::string_view name);

// Reads one VORBIS_COMMENT block body (little-endian lengths): the vendor text
// replaces `vendor`, and every "name=value" comment is appended to `comments`
// as stored (invalid UTF-8 replaced, not trimmed). Texts that run past the body
// are cut at its end; a body too short for the vendor length or the comment
// count raises the cut-short flag. Comments without "=" or without a name are
// skipped.
void parse_vorbis_comment_block(std::span<const std::uint8_t> body, std::string& vendor,
                                std::vector<std::pair<std::string, std::string>>& comments);

}  // namespace zavrin
