/*
 * Decodes the picture bytes linked into the program with the cover decoder and moves its pixels
 * into a WindowIcon, empty when decoding fails.
 */
#include "app/window_icon.h"

#include <cstddef>
#include <span>

#include "cover/decode.h"

namespace zavrin {

extern const unsigned char window_icon_png_data[];
extern const std::size_t window_icon_png_size;

WindowIcon app_window_icon() {
  auto image = decode_cover(std::span<const std::uint8_t>(window_icon_png_data, window_icon_png_size));
  if (!image) return {};
  return WindowIcon{std::move(image->pixels), image->width, image->height};
}

}  // namespace zavrin
