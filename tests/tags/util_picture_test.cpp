/*
 * Probes pictures by their leading bytes alone, without decoding them. The two builders make just
 * enough of a JPEG or PNG for a header to be found, and the tests run the same bytes through the
 * frame search, the size, the CMYK check and the MIME guess. Offsets expected from find_jpeg_sof
 * count from the start of the data to the 0xFF of the frame marker.
 */
#include <gtest/gtest.h>

#include "read_fixture.h"
#include "tags/util/picture.h"

namespace zavrin {
namespace {

using test::ByteVec;

// SOI, then `segments`, then a frame header of `marker` with the size and
// components, then padding so the whole is long enough.
ByteVec jpeg(const ByteVec& before, std::uint8_t marker, std::uint16_t w, std::uint16_t h, std::uint8_t comps) {
  ByteVec b{0xFF, 0xD8};
  test::append(b, before);
  // Height comes before width, high byte first: 640 by 480 is written 01 E0 02 80. The length 0x11
  // counts itself and reaches 9 bytes past comps, which the zeros below cover.
  ByteVec sof{0xFF, marker, 0x00, 0x11, 0x08, static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h),
              static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w), comps};
  test::append(b, sof);
  b.insert(b.end(), 16, 0);
  return b;
}

// 33 bytes are the signature (8) and a whole IHDR chunk (4 + 4 + 13 + 4). A smaller len cuts the
// header short, since resize also truncates.
ByteVec png(std::uint32_t w, std::uint32_t h, std::size_t len = 33) {
  ByteVec b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  test::put_u32_be(b, w);
  test::put_u32_be(b, h);
  b.resize(len, 0);
  return b;
}

TEST(PictureProbes, JpegFrameHeader) {
  // A segment length counts its own two bytes but not the marker, so this one takes 2 + 4 = 6
  // bytes and moves the frame from offset 2 to 8.
  const ByteVec app0{0xFF, 0xE0, 0x00, 0x04, 'J', 'F'};
  const ByteVec dht{0xFF, 0xC4, 0x00, 0x03, 0x00};
  // Neither FF D0 nor FF 01 has a length field, so the walk must not read one; the stray 00 is
  // passed over too.
  const ByteVec fill_and_rst{0xFF, 0xFF, 0xFF, 0xD0, 0xFF, 0x01, 0x00};
  const ByteVec sos{0xFF, 0xDA, 0x00, 0x02};
  struct Case {
    const char* name;
    ByteVec data;
    std::optional<std::size_t> sof;
    std::optional<PictureSize> size;
    bool cmyk;
  } cases[] = {
      {"baseline", jpeg({}, 0xC0, 640, 480, 3), 2, PictureSize{640, 480}, false},
      {"after APP0", jpeg(app0, 0xC0, 10, 20, 3), 8, PictureSize{10, 20}, false},
      {"DHT skipped", jpeg(dht, 0xC2, 7, 9, 1), 7, PictureSize{7, 9}, false},
      {"fill bytes and restart markers", jpeg(fill_and_rst, 0xC1, 3, 4, 4), 9, PictureSize{3, 4}, true},
      {"CMYK", jpeg({}, 0xC0, 100, 100, 4), 2, PictureSize{100, 100}, true},
      {"width 0", jpeg({}, 0xC0, 0, 100, 3), 2, std::nullopt, false},
      {"frame after scan", jpeg(sos, 0xC0, 5, 5, 4), std::nullopt, std::nullopt, false},
      {"C8 is not a frame", jpeg({}, 0xC8, 5, 5, 4), std::nullopt, std::nullopt, false},
      {"11 bytes", ByteVec{0xFF, 0xD8, 0xFF, 0xC0, 0, 0x11, 8, 0, 1, 0, 1}, std::nullopt, std::nullopt, false},
  };
  // A zero width still gives a frame offset but no size, so the probes are checked separately.
  for (const auto& c : cases) {
    EXPECT_EQ(find_jpeg_sof(c.data), c.sof) << c.name;
    EXPECT_EQ(picture_size(c.data), c.size) << c.name;
    EXPECT_EQ(is_cmyk_jpeg(c.data), c.cmyk) << c.name;
  }
}

TEST(PictureProbes, FrameHeaderMustFitInsideTheBytes) {
  // A frame marker whose fields would run past the end is not returned.
  ByteVec b{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10};
  // The frame marker is at offset 6 and the 13 bytes end after the height, before the width and
  // the component count.
  EXPECT_EQ(find_jpeg_sof(b), std::nullopt);
  // A segment length pointing far past the end stops the walk.
  ByteVec far{0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(find_jpeg_sof(far), std::nullopt);
}

TEST(PictureProbes, PngHeader) {
  EXPECT_EQ(picture_size(png(300, 200)), (PictureSize{300, 200}));
  // The height fills offsets 20 to 23, so 23 bytes lack its last byte.
  EXPECT_EQ(picture_size(png(300, 200, 23)), std::nullopt);
  EXPECT_EQ(picture_size(png(300, 0)), std::nullopt);
  EXPECT_FALSE(is_cmyk_jpeg(png(1, 1)));
}

TEST(PictureProbes, MimeByFirstBytes) {
  EXPECT_EQ(picture_mime(png(1, 1)), "image/png");
  EXPECT_EQ(picture_mime(jpeg({}, 0xC0, 1, 1, 3)), "image/jpeg");
  // JPEG is the answer for unrecognized bytes as well, so telling whether data is a picture takes
  // looks_like_jpeg_or_png.
  EXPECT_EQ(picture_mime(ByteVec{}), "image/jpeg");
  EXPECT_TRUE(looks_like_jpeg_or_png(ByteVec{0xFF, 0xD8}));
  EXPECT_FALSE(looks_like_jpeg_or_png(ByteVec{0x47, 0x49}));
}

}  // namespace
}  // namespace zavrin
