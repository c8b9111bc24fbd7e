#pragma once
// The decoders' plain results, filled by code that runs under the C libraries' error
// jumps (no C++ object with a destructor lives there). Pixels are malloc'd.
#include <atomic>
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

// How a decode ended. Broken: not a picture that decodes (cut short, corrupt data,
// a hostile stream); TooLarge: a picture the limits below refuse for its size;
// Cancelled: the caller's flag was raised while it ran.
enum class RawOutcome : std::uint8_t { Decoded, Broken, TooLarge, Cancelled };

// What a decode may do.
struct DecodeControl {
  std::uint64_t max_pixels = 0;  // of the picture at full size
  // Above 0: the picture may come out reduced as far as its shorter side stays at
  // least this (a JPEG by 2, 4 or 8, the library's own scaling; a PNG by a whole
  // factor, averaged while its rows are read), and the memory the decode holds
  // stays within decode_memory_limit. The limits apply to the full size all the same.
  std::uint32_t min_side = 0;
  // Raised by another thread to stop the decode; read between rows.
  const std::atomic<bool>* cancel = nullptr;
};

// Largest side of a picture that is decoded.
inline constexpr std::uint32_t max_side = 20000;
// The PNG decoder's memory limit for its own chunks.
inline constexpr std::size_t png_memory_limit = 64u << 20;
// The memory a decoder may hold for a picture: libjpeg's own (a progressive JPEG
// keeps every coefficient of the full-size picture, whatever the reduction), and in
// a reduced decode the PNG rows an interlaced picture needs at once.
inline constexpr std::size_t decode_memory_limit = 128u << 20;
// A JPEG with more scans than this is refused: legitimate progressive pictures have
// a dozen or two, and each scan costs a pass over the whole picture.
inline constexpr int jpeg_max_scans = 300;
// A large PNG that declares more pixels per byte of file than this is refused before
// any row is inflated: real pictures of that size come nowhere near it, while a file
// of zeros reaches a thousand.
inline constexpr std::uint64_t png_large_area = 25'000'000;
inline constexpr std::uint64_t png_max_pixels_per_byte = 100;

RawOutcome decode_png_raw(const std::uint8_t* data, std::size_t size, const DecodeControl& control, RawPixels* out);
RawOutcome decode_jpeg_raw(const std::uint8_t* data, std::size_t size, const DecodeControl& control,
                           RawPixels* out);

// A baseline JPEG from RGB rows; false when the encoder refuses. `*out` is malloc'd.
bool encode_rgb_jpeg_raw(const unsigned char* rgb, std::uint32_t width, std::uint32_t height, int quality,
                         unsigned char** out, std::size_t* out_size);

// A CMYK (or YCCK) JPEG converted row by row into a baseline RGB JPEG of the same
// size (as encode_rgb_jpeg_raw writes it), without holding the picture whole. False
// when the source does not decode as a four-component JPEG within the limits, or
// the encoder refuses. `*out` is malloc'd.
bool transcode_cmyk_jpeg_raw(const std::uint8_t* data, std::size_t size, int quality, unsigned char** out,
                             std::size_t* out_size);

}  // namespace zavrin::cover
