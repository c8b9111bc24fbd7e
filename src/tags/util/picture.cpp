/*
 * Picture facts are read from fixed header positions. For a JPEG, find_jpeg_sof first walks the
 * marker segments, and picture_size and is_cmyk_jpeg then read at offsets from the position it
 * returns; a PNG needs no walk.
 */
#include "tags/util/picture.h"

namespace zavrin {

std::optional<std::size_t> find_jpeg_sof(std::span<const std::uint8_t> b) {
  const std::size_t n = b.size();
  if (n < 12 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
  std::size_t i = 2;
  // Each step checks that the next position still has a whole frame header (up to
  // +9) inside the bytes, so every read below stays in range.
  while (i + 9 < n) {
    std::size_t next;
    if (b[i] != 0xFF) {
      next = i + 1;
    } else {
      const std::uint8_t m = b[i + 1];
      // These markers stand alone, with no length field behind them, so only their two bytes are
      // stepped over.
      if (m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7)) {
        next = i + 2;
      } else if (m == 0xFF) {
        // A marker may be preceded by fill bytes of FF, so the second FF is looked at again as a
        // possible marker start.
        next = i + 1;
      } else {
        // C4, C8 and CC lie in the same range but do not start a frame.
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return i;
        if (m == 0xDA) return std::nullopt;
        // The length counts its own two bytes but not the marker: 00 10 at i = 2 gives 16, so the
        // next marker is sought at 20.
        const std::size_t len = (std::size_t{b[i + 2]} << 8) | b[i + 3];
        next = i + 2 + len;
      }
    }
    i = next;
  }
  return std::nullopt;
}

std::optional<PictureSize> picture_size(std::span<const std::uint8_t> b) {
  std::uint64_t w = 0, h = 0;
  if (b.size() >= 24 && b[0] == 0x89 && b[1] == 0x50 && b[12] == 'I' && b[13] == 'H' &&
      b[14] == 'D' && b[15] == 'R') {
    w = (std::uint32_t{b[16]} << 24) | (std::uint32_t{b[17]} << 16) | (std::uint32_t{b[18]} << 8) | b[19];
    h = (std::uint32_t{b[20]} << 24) | (std::uint32_t{b[21]} << 16) | (std::uint32_t{b[22]} << 8) | b[23];
  } else {
    auto sof = find_jpeg_sof(b);
    if (!sof) return std::nullopt;
    // Behind the marker, the length and the precision byte, the height comes before the width.
    h = (std::uint32_t{b[*sof + 5]} << 8) | b[*sof + 6];
    w = (std::uint32_t{b[*sof + 7]} << 8) | b[*sof + 8];
  }
  if (w == 0 || h == 0) return std::nullopt;
  return PictureSize{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

bool is_cmyk_jpeg(std::span<const std::uint8_t> b) {
  auto sof = find_jpeg_sof(b);
  return sof && b[*sof + 9] == 4;
}

std::string_view picture_mime(std::span<const std::uint8_t> b) {
  return (b.size() >= 2 && b[0] == 0x89 && b[1] == 0x50) ? "image/png" : "image/jpeg";
}

bool looks_like_jpeg_or_png(std::span<const std::uint8_t> b) {
  return b.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xD8) || (b[0] == 0x89 && b[1] == 0x50));
}

}  // namespace zavrin
