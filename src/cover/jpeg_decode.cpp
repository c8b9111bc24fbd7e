// JPEG through libjpeg(-turbo). Grey and YCbCr come out as grey and RGB; CMYK and YCCK
// come out as CMYK (the library converts neither to RGB), with the Adobe marker noted.
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>

#include "cover/raw.h"

namespace zavrin::cover {
namespace {

struct ErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void on_error(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }

// A picture cut short is a failure, not a grey bottom half; other warnings are kept quiet.
void on_message(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) on_error(info);
}

}  // namespace

bool decode_jpeg_raw(const std::uint8_t* data, std::size_t size, std::uint64_t max_pixels, RawPixels* out,
                     std::uint32_t min_side) {
  jpeg_decompress_struct info{};
  ErrorJump errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = on_error;
  errors.manager.emit_message = on_message;
  unsigned char* volatile pixels = nullptr;
  if (setjmp(errors.jump)) {
    std::free(pixels);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) on_error(reinterpret_cast<j_common_ptr>(&info));
  const std::uint64_t area = static_cast<std::uint64_t>(info.image_width) * info.image_height;
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > jpeg_max_side ||
      info.image_height > jpeg_max_side || area > max_pixels) {
    on_error(reinterpret_cast<j_common_ptr>(&info));
  }
  if (min_side > 0) {
    const std::uint32_t shorter = info.image_width < info.image_height ? info.image_width : info.image_height;
    unsigned denom = 1;
    while (denom < 8 && shorter / (denom * 2) >= min_side) denom *= 2;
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
  if (!pixels) on_error(reinterpret_cast<j_common_ptr>(&info));
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = pixels + static_cast<std::size_t>(info.output_scanline) * row;
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  out->data = pixels;
  out->length = total;
  out->width = info.output_width;
  out->height = info.output_height;
  out->channels = info.output_components;
  out->cmyk = cmyk && info.output_components == 4;
  out->adobe_inverted = info.saw_Adobe_marker != 0;
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace zavrin::cover
