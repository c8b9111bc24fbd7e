// The reduced decode the cover view uses: how far a large JPEG is reduced, that its
// colours survive, and that it refuses exactly what the whole decode refuses.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cover/decode.h"

namespace zavrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes jpeg_of(std::uint32_t w, std::uint32_t h, std::uint8_t r = 40, std::uint8_t g = 120, std::uint8_t b = 200) {
  CoverImage image{Bytes(std::size_t(w) * h * 4), w, h};
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = r;
    image.pixels[i + 1] = g;
    image.pixels[i + 2] = b;
    image.pixels[i + 3] = 255;
  }
  auto encoded = encode_cover_jpeg(image);
  EXPECT_TRUE(encoded.ok());
  return encoded.ok() ? *encoded : Bytes{};
}

// The JPEG's frame header rewritten to claim another size.
Bytes with_frame_size(Bytes jpeg, std::uint32_t w, std::uint32_t h) {
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(h & 0xFF);
      jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(w & 0xFF);
      break;
    }
  }
  return jpeg;
}

TEST(CoverReducedDecode, ReducesWhileTheShorterSideStaysLargeEnough) {
  struct Case {
    std::uint32_t w, h, min_side, want_w, want_h;
  } cases[] = {
      {2100, 2048, 1024, 1050, 1024},  // halved: 1024 is still enough
      {2047, 3000, 1024, 2047, 3000},  // halving would leave 1023
      {4100, 4100, 1024, 1025, 1025},  // quartered
      {4100, 4100, 0, 4100, 4100},     // no reduction asked for
      {700, 300, 64, 175, 75},         // quartered: an eighth would leave 37
      {2000, 2000, 100, 250, 250},     // an eighth at most
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " for " << c.min_side);
    auto image = decode_cover_reduced(jpeg_of(c.w, c.h), c.min_side).image;
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, c.want_w);
    EXPECT_EQ(image->height, c.want_h);
    ASSERT_EQ(image->pixels.size(), std::size_t(c.want_w) * c.want_h * 4);
    // A flat colour stays that colour.
    const std::uint8_t* mid = &image->pixels[(std::size_t(c.want_h / 2) * c.want_w + c.want_w / 2) * 4];
    EXPECT_NEAR(mid[0], 40, 2);
    EXPECT_NEAR(mid[1], 120, 2);
    EXPECT_NEAR(mid[2], 200, 2);
    EXPECT_EQ(mid[3], 255);
  }
}

TEST(CoverReducedDecode, RefusesWhatTheWholeDecodeRefuses) {
  const Bytes small = jpeg_of(16, 16);
  // Over the pixel cap, or over the side limit, even though an eighth would be small.
  EXPECT_FALSE(decode_cover_reduced(with_frame_size(small, 20000, 20000), 1024).image);
  EXPECT_FALSE(decode_cover_reduced(jpeg_of(20001, 8), 1).image);
  EXPECT_FALSE(decode_cover_reduced(Bytes(small.begin(), small.begin() + static_cast<long>(small.size() / 2)), 4).image);
  EXPECT_FALSE(decode_cover_reduced(Bytes{0xFF, 0xD8}, 4).image);
  EXPECT_TRUE(decode_cover_reduced(small, 4).image);
}

}  // namespace
}  // namespace zavrin
