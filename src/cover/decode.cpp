/*
 * Turns PNG or JPEG bytes into RGBA pixels, and RGBA pixels or a CMYK JPEG into RGB JPEG bytes, on
 * top of raw codecs that hand back malloc'd buffers. A decode checks the declared size, picks a
 * codec by the leading bytes and widens the samples to four channels. Both encoding paths end in
 * take_encoded, which copies the codec's buffer into a vector and frees it.
 */
#include "cover/decode.h"

#include <cstdlib>
#include <new>

#include <fmt/format.h>

#include "cover/raw.h"

namespace zavrin {
namespace {

// Frees the decoder's buffer on every way out.
struct RawOwner {
  cover::RawPixels raw;
  ~RawOwner() { std::free(raw.data); }
};

// Shared by both encoding paths, which have to agree on it to give the same bytes for the same
// picture.
constexpr int cover_jpeg_quality = 94;

// The encoder's malloc'd bytes as a vector (freed either way).
Result<std::vector<std::uint8_t>> take_encoded(unsigned char* encoded, std::size_t size) {
  std::vector<std::uint8_t> out;
  // The copy can throw while the buffer has no owner, so the exception is caught here to free it
  // and becomes an error result.
  try {
    out.assign(encoded, encoded + size);
  } catch (const std::bad_alloc&) {
    std::free(encoded);
    return err("not enough memory for the picture");
  }
  std::free(encoded);
  return out;
}

// Product of two 0..255 values scaled back to 0..255 and rounded to nearest: 100 * 150 gives 15127
// / 255 = 59, where plain division would give 58. 255 * 255 stays 255.
std::uint8_t mul_255(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

std::optional<CoverImage> widen(const cover::RawPixels& raw) {
  const std::uint64_t area = static_cast<std::uint64_t>(raw.width) * raw.height;
  // The buffer must hold exactly width * height * channels bytes, or the loop would read past it.
  // For 10 × 10 RGB, 300 bytes pass, while 301 also divide to 3 but fail the multiplication. A
  // zero area divides by 1 to avoid dividing by zero.
  const std::uint64_t samples = raw.length / (area == 0 ? 1 : area);
  if (samples != static_cast<std::uint64_t>(raw.channels) || samples * area != raw.length) return std::nullopt;
  CoverImage image;
  image.width = raw.width;
  image.height = raw.height;
  try {
    image.pixels.resize(static_cast<std::size_t>(area) * 4);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  const unsigned char* in = raw.data;
  std::uint8_t* px = image.pixels.data();
  for (std::uint64_t i = 0; i < area; ++i, px += 4) {
    switch (samples) {
      case 1:
        px[0] = px[1] = px[2] = in[0];
        px[3] = 255;
        in += 1;
        break;
      case 2:
        px[0] = px[1] = px[2] = in[0];
        px[3] = in[1];
        in += 2;
        break;
      case 3:
        px[0] = in[0];
        px[1] = in[1];
        px[2] = in[2];
        px[3] = 255;
        in += 3;
        break;
      case 4:
        // Four samples are either CMYK, which has no alpha and comes out opaque, or RGBA, copied
        // as it is.
        if (raw.cmyk) {
          cmyk_to_rgb(in, px, raw.adobe_inverted);
          px[3] = 255;
        } else {
          px[0] = in[0];
          px[1] = in[1];
          px[2] = in[2];
          px[3] = in[3];
        }
        in += 4;
        break;
      default:
        return std::nullopt;
    }
  }
  return image;
}

}  // namespace

void cmyk_to_rgb(const std::uint8_t* cmyk, std::uint8_t* rgb, bool adobe_inverted) {
  // Without the Adobe marker the samples are ink amounts; with it they are stored
  // inverted (255 = no ink), as Photoshop and most other writers do.
  auto clear = [&](int i) -> unsigned { return adobe_inverted ? cmyk[i] : 255u - cmyk[i]; };
  // Black scales all three channels, so full black ink gives 0 whatever the others hold. Without
  // the marker, inks 0, 255, 255, 0 become clear values 255, 0, 0 with k = 255: pure red.
  const unsigned k = clear(3);
  rgb[0] = mul_255(clear(0), k);
  rgb[1] = mul_255(clear(1), k);
  rgb[2] = mul_255(clear(2), k);
}

DecodedCover decode_cover_reduced(std::span<const std::uint8_t> bytes, std::uint32_t min_side,
                                  const std::atomic<bool>* cancel) {
  DecodedCover out;
  // The JPEG test below reads two bytes unconditionally. `out` still holds its default refusal,
  // Unreadable.
  if (bytes.size() < 2) return out;
  // The size the picture declares is refused before a decoder starts on it.
  if (const auto size = picture_size(bytes)) {
    // Multiplied in 64 bits, since 70000 * 70000 would already wrap in 32.
    const std::uint64_t area = static_cast<std::uint64_t>(size->width) * size->height;
    if (size->width > cover::max_side || size->height > cover::max_side || area > cover_pixel_cap) {
      out.refusal = CoverRefusal::TooLarge;
      return out;
    }
  }
  const cover::DecodeControl control{cover_pixel_cap, min_side, cancel};
  RawOwner owner;
  // Stays Broken when neither signature matches, so other formats end as Unreadable.
  cover::RawOutcome outcome = cover::RawOutcome::Broken;
  if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 0x50 && bytes[2] == 0x4E && bytes[3] == 0x47) {
    outcome = cover::decode_png_raw(bytes.data(), bytes.size(), control, &owner.raw);
  } else if (bytes[0] == 0xFF && bytes[1] == 0xD8) {
    outcome = cover::decode_jpeg_raw(bytes.data(), bytes.size(), control, &owner.raw);
  }
  switch (outcome) {
    case cover::RawOutcome::Decoded:
      out.image = widen(owner.raw);
      // No image from widen, as when the RGBA buffer cannot be allocated, is reported as TooLarge.
      out.refusal = out.image ? CoverRefusal::None : CoverRefusal::TooLarge;
      break;
    case cover::RawOutcome::Broken: out.refusal = CoverRefusal::Unreadable; break;
    case cover::RawOutcome::TooLarge: out.refusal = CoverRefusal::TooLarge; break;
    case cover::RawOutcome::Cancelled: out.refusal = CoverRefusal::Cancelled; break;
  }
  return out;
}

std::optional<CoverImage> decode_cover(std::span<const std::uint8_t> bytes) {
  // Drops the reason for a refusal; a caller that needs it uses decode_cover_reduced.
  return decode_cover_reduced(bytes, 0).image;
}

std::string cover_note(std::optional<PictureSize> size) {
  if (!size) return {};
  // The shape comes first, so 2000 × 1000 is only told it is not square. A 1400 square gets the
  // size note and a 3000 square none.
  if (size->width != size->height) return fmt::format("{} \u00d7 {} px. Not square.", size->width, size->height);
  if (size->width < 3000) return fmt::format("{} px. Stores ask for 3000.", size->width);
  return {};
}

Result<std::vector<std::uint8_t>> encode_cover_jpeg(const CoverImage& image) {
  const std::uint64_t area = static_cast<std::uint64_t>(image.width) * image.height;
  // JPEG stores each side in 16 bits, hence the limit of 65535.
  if (image.width == 0 || image.height == 0 || image.width > 65535 || image.height > 65535) {
    return err("the picture’s size can’t be written as a JPEG");
  }
  // Counts whole pixels, so a trailing partial one does not count; surplus pixels are accepted and
  // ignored.
  if (image.pixels.size() / 4 < area) return err("the picture has too few pixels");
  std::vector<std::uint8_t> rgb;
  try {
    rgb.resize(static_cast<std::size_t>(area) * 3);
  } catch (const std::bad_alloc&) {
    return err("not enough memory for the picture");
  }
  // Alpha is dropped, not blended: a transparent pixel keeps its stored colour.
  for (std::uint64_t i = 0; i < area; ++i) {
    rgb[i * 3] = image.pixels[i * 4];
    rgb[i * 3 + 1] = image.pixels[i * 4 + 1];
    rgb[i * 3 + 2] = image.pixels[i * 4 + 2];
  }
  unsigned char* encoded = nullptr;
  std::size_t encoded_size = 0;
  if (!cover::encode_rgb_jpeg_raw(rgb.data(), image.width, image.height, cover_jpeg_quality, &encoded,
                                  &encoded_size)) {
    return err("the JPEG encoder refused the picture");
  }
  return take_encoded(encoded, encoded_size);
}

Result<std::vector<std::uint8_t>> rgb_jpeg_from_cover(std::span<const std::uint8_t> bytes) {
  unsigned char* encoded = nullptr;
  std::size_t encoded_size = 0;
  if (!cover::transcode_cmyk_jpeg_raw(bytes.data(), bytes.size(), cover_jpeg_quality, &encoded, &encoded_size)) {
    return err("the picture can’t be converted");
  }
  // Hands over the buffer, which is freed even when the copy fails.
  return take_encoded(encoded, encoded_size);
}

}  // namespace zavrin
