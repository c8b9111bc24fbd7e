// A baseline JFIF JPEG from RGB rows: the given quality, no chroma subsampling
// (4:4:4), the library's default Huffman tables.
#include <cstdlib>

#include "cover/jpeg_common.h"

namespace zavrin::cover {

bool encode_rgb_jpeg_raw(const unsigned char* rgb, std::uint32_t width, std::uint32_t height, int quality,
                         unsigned char** out, std::size_t* out_size) {
  if (width == 0 || height == 0 || width > 65535 || height > 65535) return false;
  jpeg_compress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_errors_manager(errors);
  // jpeg_mem_dest keeps these two up to date while it grows its buffer.
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return false;
  }
  open_cover_encoder(info, width, height, quality, &buffer, &length);
  jpeg_start_compress(&info, TRUE);
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = const_cast<unsigned char*>(rgb) + static_cast<std::size_t>(info.next_scanline) * row;
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  *out = buffer;
  *out_size = length;
  return true;
}

}  // namespace zavrin::cover
