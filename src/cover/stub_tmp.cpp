/*
 * Fixed answers whatever the input: no decoded cover, an empty note, black for each converted
 * pixel, and an error from both JPEG calls.
 */
#include "cover/decode.h"
namespace zavrin {
std::optional<CoverImage> decode_cover(std::span<const std::uint8_t>) { return std::nullopt; }
std::string cover_note(std::optional<PictureSize>) { return {}; }
void cmyk_to_rgb(const std::uint8_t*, std::uint8_t* rgb, bool) { rgb[0] = rgb[1] = rgb[2] = 0; }
Result<std::vector<std::uint8_t>> encode_cover_jpeg(const CoverImage&) { return err("not yet"); }
Result<std::vector<std::uint8_t>> rgb_jpeg_from_cover(std::span<const std::uint8_t>) { return err("not yet"); }
}
