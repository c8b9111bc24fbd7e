// JPEG through libjpeg(-turbo). Grey and YCbCr come out as grey and RGB; CMYK and YCCK
// come out as CMYK (the library converts neither to RGB), with the Adobe marker noted.
#include <cstdlib>

#include "cover/jpeg_common.h"

namespace zavrin::cover {

RawOutcome decode_jpeg_raw(const std::uint8_t* data, std::size_t size, const DecodeControl& control,
                           RawPixels* out) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  JpegProgress progress{};
  // info starts zeroed, so the jump branch can destroy it even if creating the decompressor
  // failed.
  info.err = jpeg_errors_manager(errors);
  // Volatile because it changes between setjmp and a jump back; null until the allocation, so the
  // early free does nothing.
  unsigned char* volatile pixels = nullptr;
  if (setjmp(errors.jump)) {
    std::free(pixels);
    jpeg_destroy_decompress(&info);
    return errors.why;
  }
  open_jpeg_source(info, progress, data, size, control);
  if (control.min_side > 0) {
    const std::uint32_t shorter = info.image_width < info.image_height ? info.image_width : info.image_height;
    // Doubles while the next halving still leaves the shorter side long enough: 1000 with min_side
    // 300 gives 2, since 1000 / 4 = 250 is too short. A side already below min_side stays at 1.
    unsigned denom = 1;
    while (denom < 8 && shorter / (denom * 2) >= control.min_side) denom *= 2;
    info.scale_num = 1;
    info.scale_denom = denom;
  }
  bool cmyk = false;
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      info.out_color_space = JCS_GRAYSCALE;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      info.out_color_space = JCS_CMYK;
      cmyk = true;
      break;
    default:
      info.out_color_space = JCS_RGB;
      break;
  }
  jpeg_start_decompress(&info);
  const std::size_t row = static_cast<std::size_t>(info.output_width) * static_cast<std::size_t>(info.output_components);
  const std::size_t total = row * info.output_height;
  pixels = static_cast<unsigned char*>(std::malloc(total == 0 ? 1 : total));
  // Leaves through the same jump as the library's errors, so cleanup stays in one place.
  if (!pixels) jpeg_fail(reinterpret_cast<j_common_ptr>(&info), RawOutcome::TooLarge);
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = pixels + static_cast<std::size_t>(info.output_scanline) * row;
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  // Filled only after the decode has finished, so a failed one leaves *out untouched; the caller
  // owns the pixels from here.
  out->data = pixels;
  out->length = total;
  out->width = info.output_width;
  out->height = info.output_height;
  out->channels = info.output_components;
  out->cmyk = cmyk && info.output_components == 4;
  // Noted for grey and RGB pictures too, so it has meaning only together with cmyk.
  out->adobe_inverted = info.saw_Adobe_marker != 0;
  jpeg_destroy_decompress(&info);
  return RawOutcome::Decoded;
}

}  // namespace zavrin::cover
