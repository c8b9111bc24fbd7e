#pragma once
// The release cover drawn into a square of the window: decoded once per cover id,
// cut to its centred square, resampled by area on the CPU to the square's exact
// device size (grey for a cover still to be converted) and kept per (size, grey),
// so a frame that shows it again costs a list lookup and three commands.
// UI thread only.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cover/decode.h"
#include "render/scene.h"

namespace zavrin {

struct ReleaseCover;
struct TextEngine;

// The cover view's cache, kept in the text engine between frames and made on the
// first draw_cover; nothing outside the view reads it.
struct CoverViewCache {
  // The picture of `decoded_id`: `decoded` is false until the first decode; after
  // it, an empty `image` means the bytes did not decode (and are not tried again).
  bool decoded = false;
  std::optional<CoverImage> image;
  std::uint64_t decoded_id = 0;

  struct Entry {
    std::uint32_t size = 0;  // side in device pixels
    bool greyscale = false;
    PixmapRef pixmap;
  };
  std::vector<Entry> entries;  // one per (size, greyscale) drawn since the last reset
  double scale = 0;            // the scale factor the entries were made for
  std::uint64_t cache_id = 0;  // the cover id they were made for

  std::uint64_t decodes = 0;  // pictures decoded so far (for tests and timing)
};

// A JPEG cover is decoded reduced (by 2, 4 or 8) as far as its shorter side stays at
// least this: above any square the window draws (the card's 224 px at scale 4), so
// the picture looks the same, while a 3000-px cover decodes in half the time and a
// 10000-px one in a fraction of the time and memory.
inline constexpr std::uint32_t cover_decode_side = 1024;

// The largest side of a resampled cover (its pixmap side is a 16-bit number);
// a bigger square draws the stand-in.
inline constexpr std::uint32_t cover_side_limit = 65535;

// Draws the picture `bytes` of cover `cover_id` into the square `rect` (logical
// pixels) with rounded corners, sharp at `scale`. A picture that does not decode
// shows a #272727 rounded square; a square narrower than one device pixel draws
// nothing and keeps nothing.
void draw_cover(TextEngine& engine, Scene& scene, std::span<const std::uint8_t> bytes, std::uint64_t cover_id,
                Rect rect, bool greyscale, double scale);
// The release cover, grey while it is a CMYK picture that the fixes will convert.
void draw_cover(TextEngine& engine, Scene& scene, const ReleaseCover& cover, Rect rect, double scale);

// The centred square of `image` resampled to side × side by area weights: Cairo
// ARGB32 words (alpha premultiplied), rows from the top. Grey: the luma of each
// pixel, times 0.8, in all three colours.
std::vector<std::uint32_t> resample_cover(const CoverImage& image, std::uint32_t side, bool greyscale);

}  // namespace zavrin
