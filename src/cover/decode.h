#pragma once
// Cover pictures as pixels: PNG or JPEG bytes decoded to 8-bit RGBA (for drawing and
// for converting a CMYK JPEG), the note shown under the cover about its pixel size,
// and the RGB JPEG that replaces a CMYK cover.
#include <atomic>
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

// Why a decode gave no picture: the bytes are not a picture that decodes (corrupt,
// cut short, a hostile stream), the picture is larger than the limits let it be
// shown, or the caller cancelled the decode.
enum class CoverRefusal : std::uint8_t { None, Unreadable, TooLarge, Cancelled };

struct DecodedCover {
  std::optional<CoverImage> image;
  CoverRefusal refusal = CoverRefusal::Unreadable;  // None exactly when there is an image
};

// decode_cover for showing the picture no larger than about `min_side` pixels: a
// JPEG whose shorter side is at least twice that comes out halved, quartered or
// cut to an eighth (averaged by the decoder itself), a PNG averaged down by a whole
// factor, while the shorter side stays at least `min_side`, in a fraction of the
// time and memory. The same pictures are refused, and besides them any whose decode
// would need more memory than the decoders' limit (a large progressive JPEG, a
// large interlaced PNG) or whose pixel count is out of all proportion to its bytes.
// `cancel`, raised by another thread, stops the decode between rows.
DecodedCover decode_cover_reduced(std::span<const std::uint8_t> bytes, std::uint32_t min_side,
                                  const std::atomic<bool>* cancel = nullptr);

// "{w} × {h} px. Not square.", "{side} px. Stores ask for 3000." or empty.
std::string cover_note(std::optional<PictureSize> size);
// The note under a cover that is too large to be shown.
inline constexpr const char* cover_too_large_note = "This picture is too large to show";

// A CMYK (or YCCK) sample converted to RGB; `adobe_inverted` when the picture carries
// the Adobe marker, whose CMYK samples are stored inverted.
void cmyk_to_rgb(const std::uint8_t* cmyk, std::uint8_t* rgb, bool adobe_inverted);

// A baseline JFIF JPEG of the image without its alpha: quality 94, 4:4:4, default tables.
Result<std::vector<std::uint8_t>> encode_cover_jpeg(const CoverImage& image);

// A CMYK (or YCCK) JPEG cover as the RGB JPEG that replaces it: the same size,
// converted and encoded row by row (encode_cover_jpeg's settings, the same bytes
// it would give for the decoded picture), never holding the picture whole.
Result<std::vector<std::uint8_t>> rgb_jpeg_from_cover(std::span<const std::uint8_t> bytes);

}  // namespace zavrin
