#pragma once
// The one table that maps Vorbis comment names onto TagSet keys. The reader
// uses it to fill tags; the FLAC writer uses it to tell the comments it
// manages from those it carries over.
#include <optional>
#include <string_view>

namespace zavrin {

// `upper_name` must already be upper-cased; returns the TagSet key ("title",
// "trackNo", …) or nothing for a name the program does not manage.
std::optional<std::string_view> vorbis_key_field(std::string_view upper_name);

}  // namespace zavrin
