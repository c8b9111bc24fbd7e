// PNG through libpng, normalised to 8-bit samples: palettes expanded (with alpha when
// the palette has transparency), small grey widened, tRNS turned into alpha, 16-bit
// samples scaled to 8 bits. A reduced decode of a progressive (non-interlaced)
// picture averages blocks of f × f pixels while the rows stream in, so only one
// row of the picture and one row of sums are held; an interlaced picture needs all
// its rows at once and is decoded whole within the memory limit.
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

// Reached from the callbacks through the error pointer; read after the jump.
struct PngState {
  volatile RawOutcome why = RawOutcome::Broken;
  const std::atomic<bool>* cancel = nullptr;
};

void read_memory(png_structp png, png_bytep out, png_size_t length) {
  auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (length > in->size - in->pos) png_error(png, "cut short");
  std::memcpy(out, in->data + in->pos, length);
  in->pos += length;
}

void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

[[noreturn]] void fail(png_structp png, RawOutcome why) {
  static_cast<PngState*>(png_get_error_ptr(png))->why = why;
  png_longjmp(png, 1);
}

void check_cancel(png_structp png) {
  const auto* state = static_cast<const PngState*>(png_get_error_ptr(png));
  if (state->cancel && state->cancel->load(std::memory_order_relaxed)) fail(png, RawOutcome::Cancelled);
}

// Called by libpng after each row it decoded (the interlaced path).
void on_row(png_structp png, png_uint_32, int) { check_cancel(png); }

// At most 64, so a block's sums (alpha times colour) stay within 32 bits.
std::uint32_t reduction_factor(png_uint_32 width, png_uint_32 height, std::uint32_t min_side) {
  if (min_side == 0) return 1;
  const png_uint_32 shorter = width < height ? width : height;
  const std::uint32_t f = shorter / min_side;
  return f < 1 ? 1 : f > 64 ? 64 : f;
}

// One output row from `sums` (f × f blocks, the last ones cut by the picture's
// edges): plain averages, or for pictures with alpha (the last of `channels`) the
// colours weighted by alpha, so a transparent pixel lends none of its colour.
void emit_row(const std::uint32_t* sums, const std::uint32_t* counts, std::uint32_t out_width, int channels,
              unsigned char* out) {
  const bool alpha = channels == 2 || channels == 4;
  for (std::uint32_t x = 0; x < out_width; ++x) {
    const std::uint32_t* s = sums + static_cast<std::size_t>(x) * channels;
    unsigned char* o = out + static_cast<std::size_t>(x) * channels;
    const std::uint32_t n = counts[x];
    if (!alpha) {
      for (int c = 0; c < channels; ++c) o[c] = static_cast<unsigned char>((s[c] + n / 2) / n);
      continue;
    }
    const std::uint32_t a = s[channels - 1];  // Σ alpha
    for (int c = 0; c + 1 < channels; ++c) o[c] = a == 0 ? 0 : static_cast<unsigned char>((s[c] + a / 2) / a);
    o[channels - 1] = static_cast<unsigned char>((a + n / 2) / n);
  }
}

void add_row(const unsigned char* row, png_uint_32 width, int channels, std::uint32_t f, std::uint32_t* sums,
             std::uint32_t* counts) {
  const bool alpha = channels == 2 || channels == 4;
  for (png_uint_32 x = 0; x < width; ++x) {
    const unsigned char* p = row + static_cast<std::size_t>(x) * channels;
    const std::size_t k = x / f;
    std::uint32_t* s = sums + k * channels;
    counts[k] += 1;
    if (!alpha) {
      for (int c = 0; c < channels; ++c) s[c] += p[c];
      continue;
    }
    const std::uint32_t a = p[channels - 1];
    for (int c = 0; c + 1 < channels; ++c) s[c] += p[c] * a;
    s[channels - 1] += a;
  }
}

}  // namespace

RawOutcome decode_png_raw(const std::uint8_t* data, std::size_t size, const DecodeControl& control, RawPixels* out) {
  PngState state;
  state.cancel = control.cancel;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
  if (!png) return RawOutcome::Broken;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return RawOutcome::Broken;
  }
  MemoryInput input{data, size, 0};
  unsigned char* volatile pixels = nullptr;
  png_bytep* volatile rows = nullptr;
  unsigned char* volatile scratch = nullptr;  // the reduced decode's row and sums
  if (setjmp(png_jmpbuf(png))) {
    std::free(pixels);
    std::free(rows);
    std::free(scratch);
    png_destroy_read_struct(&png, &info, nullptr);
    return state.why;
  }
  png_set_read_fn(png, &input, read_memory);
  png_set_user_limits(png, max_side, max_side);
  png_set_chunk_malloc_max(png, png_memory_limit);
  png_set_chunk_cache_max(png, 1000);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const std::uint64_t area = static_cast<std::uint64_t>(width) * height;
  if (width == 0 || height == 0) fail(png, RawOutcome::Broken);
  if (area > control.max_pixels) fail(png, RawOutcome::TooLarge);
  // A decompression bomb: far more pixels than any real picture packs into its file.
  if (area > png_large_area && area / png_max_pixels_per_byte > size) fail(png, RawOutcome::TooLarge);
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;

  png_set_expand(png);
  png_set_scale_16(png);
  if (interlaced) png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const std::size_t row_bytes = png_get_rowbytes(png, info);
  const int channels = png_get_channels(png, info);
  const int color = png_get_color_type(png, info);
  const bool known = (color == PNG_COLOR_TYPE_GRAY && channels == 1) ||
                     (color == PNG_COLOR_TYPE_GRAY_ALPHA && channels == 2) ||
                     (color == PNG_COLOR_TYPE_RGB && channels == 3) ||
                     (color == PNG_COLOR_TYPE_RGB_ALPHA && channels == 4);
  if (!known || row_bytes != static_cast<std::size_t>(width) * static_cast<std::size_t>(channels)) {
    fail(png, RawOutcome::Broken);
  }

  const std::uint32_t f = interlaced ? 1 : reduction_factor(width, height, control.min_side);
  const std::uint32_t out_width = (width + f - 1) / f;
  const std::uint32_t out_height = (height + f - 1) / f;
  const std::size_t out_row = static_cast<std::size_t>(out_width) * static_cast<std::size_t>(channels);
  std::size_t total = 0;
  if (__builtin_mul_overflow(out_row, static_cast<std::size_t>(out_height), &total)) fail(png, RawOutcome::TooLarge);
  if (control.min_side > 0 && total > decode_memory_limit) fail(png, RawOutcome::TooLarge);
  pixels = static_cast<unsigned char*>(std::malloc(total));
  if (!pixels) fail(png, RawOutcome::TooLarge);

  if (interlaced) {
    // Each pass revisits every row: all of them stay in place until the last one.
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!rows) fail(png, RawOutcome::TooLarge);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + static_cast<std::size_t>(y) * row_bytes;
    png_set_read_status_fn(png, on_row);
    png_read_image(png, rows);
  } else if (f == 1) {
    for (png_uint_32 y = 0; y < height; ++y) {
      check_cancel(png);
      png_read_row(png, pixels + static_cast<std::size_t>(y) * row_bytes, nullptr);
    }
  } else {
    const std::size_t sum_bytes = out_row * sizeof(std::uint32_t);
    const std::size_t count_bytes = static_cast<std::size_t>(out_width) * sizeof(std::uint32_t);
    scratch = static_cast<unsigned char*>(std::malloc(row_bytes + sum_bytes + count_bytes));
    if (!scratch) fail(png, RawOutcome::TooLarge);
    unsigned char* const row = scratch;
    auto* const sums = reinterpret_cast<std::uint32_t*>(scratch + row_bytes);
    auto* const counts = reinterpret_cast<std::uint32_t*>(scratch + row_bytes + sum_bytes);
    for (std::uint32_t oy = 0; oy < out_height; ++oy) {
      std::memset(sums, 0, sum_bytes + count_bytes);
      for (std::uint32_t k = 0; k < f && oy * f + k < height; ++k) {
        check_cancel(png);
        png_read_row(png, row, nullptr);
        add_row(row, width, channels, f, sums, counts);
      }
      emit_row(sums, counts, out_width, channels, pixels + static_cast<std::size_t>(oy) * out_row);
    }
  }
  png_read_end(png, nullptr);

  std::free(rows);
  rows = nullptr;
  std::free(scratch);
  scratch = nullptr;
  png_destroy_read_struct(&png, &info, nullptr);
  out->data = pixels;
  out->length = total;
  out->width = out_width;
  out->height = out_height;
  out->channels = channels;
  return RawOutcome::Decoded;
}

}  // namespace zavrin::cover
