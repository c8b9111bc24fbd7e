#pragma once
// Building layouts: font choice per grapheme cluster, the bidirectional levels of
// each paragraph (ICU), HarfBuzz shaping per piece of one font, level and script in
// that piece's direction, lines in visual order, hard line breaks, and (with a
// width) greedy wrapping at ICU line breaks.
#include <optional>
#include <string_view>

#include "text/fonts.h"
#include "text/layout.h"

namespace zavrin {

struct LayoutRequest {
  float size = 16;
  float letter_spacing = 0;
  bool tabular = false;
  std::optional<float> max_advance;  // none: only hard breaks start lines
  std::optional<float> line_height;  // absolute pixels; none: the fonts' own
};

TextLayout build_layout(FontCollection& fonts, std::string_view text, const LayoutRequest& req);

// Splits UTF-8 into code points; malformed bytes become U+FFFD, one per byte.
std::vector<char32_t> decode_utf8(std::string_view text);
// Byte offsets at which each code point starts (one per code point, plus the end).
std::vector<std::size_t> code_point_offsets(std::string_view text);
// Byte offsets at which each grapheme cluster starts (ICU's character breaks: a
// letter with its marks, a flag, an emoji sequence), plus the end.
std::vector<std::size_t> grapheme_offsets(std::string_view text);

}  // namespace zavrin
