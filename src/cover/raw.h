#pragma once
// The decoders' plain results, filled by code that runs under the C libraries' error
// jumps (no C++ object with a destructor lives there). Pixels are malloc'd.
#include <cstddef>
#include <cstdint>

namespace zavrin::cover {

struct RawPixels {
  unsigned char* data = nullptr;  // owned, free() it
  std::size_t length = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 0;          // samples per pixel as decoded
  bool cmyk = false;         // 4 channels holding CMYK (JPEG)
  bool adobe_inverted = false;  // the JPEG's Adobe marker: CMYK stored inverted
};

// Largest side of a JPEG that is decoded.
inline constexpr std::uint32_t jpeg_max_side = 20000;
// The PNG decoder's memory limit for its own chunks.
inline constexpr std::size_t png_memory_limit = 64u << 20;

// False for anything that does not decode or passes the limits (including `max_pixels`).
bool decode_png_raw(const std::uint8_t* data, std::size_t size, std::uint64_t max_pixels, RawPixels* out);
// With `min_side` above 0 the JPEG comes out reduced by 2, 4 or 8 (the library's own
// scaling) as far as its shorter side stays at least `min_side`; the limits apply to
// the full size all the same.
bool decode_jpeg_raw(const std::uint8_t* data, std::size_t size, std::uint64_t max_pixels, RawPixels* out,
                     std::uint32_t min_side = 0);

// A baseline JPEG from RGB rows; false when the encoder refuses. `*out` is malloc'd.
bool encode_rgb_jpeg_raw(const unsigned char* rgb, std::uint32_t width, std::uint32_t height, int quality,
                         unsigned char** out, std::size_t* out_size);

}  // namespace zavrin::cover
