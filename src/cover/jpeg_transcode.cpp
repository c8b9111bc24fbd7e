// A CMYK JPEG into an RGB one a row at a time: each decoded CMYK row is converted
// and handed to the encoder at once, so the memory held is a few rows (and, for a
// progressive source, libjpeg's coefficients within the decoder's limit), not the
// picture three times over.
#include <cstdlib>

#include "cover/decode.h"
#include "cover/jpeg_common.h"

namespace zavrin::cover {

bool transcode_cmyk_jpeg_raw(const std::uint8_t* data, std::size_t size, int quality, unsigned char** out,
                             std::size_t* out_size) {
  jpeg_decompress_struct source{};
  jpeg_compress_struct target{};
  JpegErrors errors{};
  JpegProgress progress{};
  // One error manager serves both objects; either one's failure ends the call.
  source.err = jpeg_errors_manager(errors);
  target.err = source.err;
  unsigned char* volatile rows = nullptr;
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  if (setjmp(errors.jump)) {
    std::free(rows);
    jpeg_destroy_compress(&target);
    jpeg_destroy_decompress(&source);
    std::free(buffer);
    return false;
  }
  open_jpeg_source(source, progress, data, size, DecodeControl{cover_pixel_cap});
  if (source.jpeg_color_space != JCS_CMYK && source.jpeg_color_space != JCS_YCCK) {
    jpeg_fail(reinterpret_cast<j_common_ptr>(&source), RawOutcome::Broken);
  }
  if (source.image_width > 65535 || source.image_height > 65535) {
    jpeg_fail(reinterpret_cast<j_common_ptr>(&source), RawOutcome::TooLarge);
  }
  source.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&source);
  if (source.output_components != 4) jpeg_fail(reinterpret_cast<j_common_ptr>(&source), RawOutcome::Broken);
  const bool inverted = source.saw_Adobe_marker != 0;
  const std::size_t width = source.output_width;
  rows = static_cast<unsigned char*>(std::malloc(width * 7));  // one CMYK row, one RGB row
  if (!rows) jpeg_fail(reinterpret_cast<j_common_ptr>(&source), RawOutcome::TooLarge);
  unsigned char* const cmyk = rows;
  unsigned char* const rgb = rows + width * 4;

  open_cover_encoder(target, source.output_width, source.output_height, quality, &buffer, &length);
  jpeg_start_compress(&target, TRUE);
  while (source.output_scanline < source.output_height) {
    JSAMPROW in = cmyk;
    jpeg_read_scanlines(&source, &in, 1);
    for (std::size_t x = 0; x < width; ++x) cmyk_to_rgb(cmyk + x * 4, rgb + x * 3, inverted);
    JSAMPROW line = rgb;
    jpeg_write_scanlines(&target, &line, 1);
  }
  jpeg_finish_compress(&target);
  jpeg_finish_decompress(&source);
  std::free(rows);
  rows = nullptr;
  jpeg_destroy_compress(&target);
  jpeg_destroy_decompress(&source);
  *out = buffer;
  *out_size = length;
  return true;
}

}  // namespace zavrin::cover
