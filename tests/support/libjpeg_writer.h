#pragma once
// JPEGs written by libjpeg itself, as other programs write them (not through the
// program's own encoder): any component count and colour space, with a hook for
// what the library's defaults leave as they are.
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace zavrin::test {

// `samples` holds h rows of w · components bytes in `in_space`. `tune` runs after
// the library's defaults are set and before the quality is.
inline std::vector<std::uint8_t> libjpeg_encode(const std::uint8_t* samples, unsigned w, unsigned h, int components,
                                                J_COLOR_SPACE in_space, int quality,
                                                const std::function<void(jpeg_compress_struct&)>& tune = {}) {
  jpeg_compress_struct c{};
  jpeg_error_mgr e{};
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = components;
  c.in_color_space = in_space;
  jpeg_set_defaults(&c);
  if (tune) tune(c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  const std::size_t row_bytes = std::size_t{w} * static_cast<std::size_t>(components);
  while (c.next_scanline < h) {
    JSAMPROW row = const_cast<std::uint8_t*>(samples) + std::size_t{c.next_scanline} * row_bytes;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

}  // namespace zavrin::test
