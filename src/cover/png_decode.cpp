// PNG through libpng, normalised to 8-bit samples: palettes expanded (with alpha when
// the palette has transparency), small grey widened, tRNS turned into alpha, 16-bit
// samples scaled to 8 bits.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "cover/raw.h"

namespace zavrin::cover {
namespace {

struct MemoryInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

void read_memory(png_structp png, png_bytep out, png_size_t length) {
  auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (length > in->size - in->pos) png_error(png, "cut short");
  std::memcpy(out, in->data + in->pos, length);
  in->pos += length;
}

void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

}  // namespace

bool decode_png_raw(const std::uint8_t* data, std::size_t size, std::uint64_t max_pixels, RawPixels* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  MemoryInput input{data, size, 0};
  unsigned char* volatile pixels = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    std::free(pixels);
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &input, read_memory);
  png_set_chunk_malloc_max(png, png_memory_limit);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  const int channels = png_get_channels(png, info);
  const std::uint64_t area = static_cast<std::uint64_t>(width) * height;
  if (width == 0 || height == 0 || area > max_pixels) png_longjmp(png, 1);
  std::size_t total = 0;
  if (__builtin_mul_overflow(row_bytes, static_cast<std::size_t>(height), &total)) png_longjmp(png, 1);

  pixels = static_cast<unsigned char*>(std::malloc(total));
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (!pixels || !rows) png_longjmp(png, 1);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + static_cast<std::size_t>(y) * row_bytes;
  png_read_image(png, rows);
  png_read_end(png, nullptr);

  const int color = png_get_color_type(png, info);
  const bool known = (color == PNG_COLOR_TYPE_GRAY && channels == 1) ||
                     (color == PNG_COLOR_TYPE_GRAY_ALPHA && channels == 2) ||
                     (color == PNG_COLOR_TYPE_RGB && channels == 3) ||
                     (color == PNG_COLOR_TYPE_RGB_ALPHA && channels == 4);
  if (!known || row_bytes != static_cast<std::size_t>(width) * static_cast<std::size_t>(channels)) {
    png_longjmp(png, 1);
  }
  std::free(rows);
  rows = nullptr;
  png_destroy_read_struct(&png, &info, nullptr);
  out->data = pixels;
  out->length = total;
  out->width = width;
  out->height = height;
  out->channels = channels;
  return true;
}

}  // namespace zavrin::cover
