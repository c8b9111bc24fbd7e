#pragma once
// Probes into the first bytes of a cover picture, without decoding it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zavrin {

// Width and height in pixels, both above 0.
struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PictureSize&) const = default;
};

// Offset of a JPEG's first start-of-frame marker (its header fields up to offset + 9
// lie inside the bytes); none for non-JPEG data or a frame header after start of scan.
std::optional<std::size_t> find_jpeg_sof(std::span<const std::uint8_t> bytes);

// Pixel size of a PNG (IHDR) or JPEG (frame header); none when unknown or 0.
std::optional<PictureSize> picture_size(std::span<const std::uint8_t> bytes);

// True when the JPEG's frame header declares 4 colour components.
bool is_cmyk_jpeg(std::span<const std::uint8_t> bytes);

// The MIME type by the first bytes: "image/png" when they start 89 50, else "image/jpeg".
std::string_view picture_mime(std::span<const std::uint8_t> bytes);

// True when the bytes start like a JPEG (FF D8) or a PNG (89 50).
bool looks_like_jpeg_or_png(std::span<const std::uint8_t> bytes);

}  // namespace zavrin
