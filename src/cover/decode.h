#pragma once
// Cover pictures as pixels: PNG or JPEG bytes decoded to 8-bit RGBA (for drawing and
// for converting a CMYK JPEG), the note shown under the cover about its pixel size,
// and the RGB JPEG that replaces a CMYK cover.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"
#include "tags/util/picture.h"

namespace zavrin {

struct CoverImage {
  std::vector<std::uint8_t> pixels;  // RGBA, rows top to bottom
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The most pixels a decoded cover may have; a larger picture decodes to none.
inline constexpr std::uint64_t cover_pixel_cap = 100'000'000;

// None when the bytes are not a PNG or JPEG that decodes (or exceed the limits).
std::optional<CoverImage> decode_cover(std::span<const std::uint8_t> bytes);
// decode_cover for showing the picture no larger than about `min_side` pixels: a
// JPEG whose shorter side is at least twice that comes out halved, quartered or
// cut to an eighth (averaged by the decoder itself) while its shorter side stays at
// least `min_side`, in a fraction of the time and memory. PNGs and smaller JPEGs
// decode whole; the same pictures are refused.
std::optional<CoverImage> decode_cover_reduced(std::span<const std::uint8_t> bytes, std::uint32_t min_side);

// "{w} × {h} px. Not square.", "{side} px. Stores ask for 3000." or empty.
std::string cover_note(std::optional<PictureSize> size);

// A CMYK (or YCCK) sample converted to RGB; `adobe_inverted` when the picture carries
// the Adobe marker, whose CMYK samples are stored inverted.
void cmyk_to_rgb(const std::uint8_t* cmyk, std::uint8_t* rgb, bool adobe_inverted);

// A baseline JFIF JPEG of the image without its alpha: quality 94, 4:4:4, default tables.
Result<std::vector<std::uint8_t>> encode_cover_jpeg(const CoverImage& image);

// Decodes a cover and encodes it again as an RGB JPEG (what replaces a CMYK cover).
Result<std::vector<std::uint8_t>> rgb_jpeg_from_cover(std::span<const std::uint8_t> bytes);

}  // namespace zavrin
