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

#include "tags/util/io.h"

namespace zavrin {

// `upper_name` must already be upper-cased; returns the TagSet key ("title",
// "trackNo", …) or nothing for a name the program does not manage.
std::optional<std::string_view> vorbis_key_field(std::string_view upper_name);

// A comment name upper-cased the way every comparison of names does it (full
// Unicode upper case, so "tıtle" and "TITLE" are one name to the reader and
// the writer alike).
std::string vorbis_name_upper(std::string_view name);

struct VorbisComments {
  std::string vendor;
  std::vector<std::pair<std::string, std::string>> comments;  // name and value as stored
};

// Reads one VORBIS_COMMENT block body (little-endian lengths): the vendor text and
// every "name=value" comment as stored (invalid UTF-8 replaced, not trimmed). Texts
// that run past the body are cut at its end; a body too short for the vendor length
// or the comment count comes back cut short. Comments without "=" or without a name
// are skipped.
Partial<VorbisComments> parse_vorbis_comment_block(std::span<const std::uint8_t> body);

}  // namespace zavrin
