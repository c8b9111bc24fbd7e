// Hostile covers, built here: progressive JPEGs with more scans than any real picture
// or with a progression that contradicts itself, a small PNG that inflates to
// 10000 × 10000 pixels; and the reduced PNG decode that keeps a large PNG within the
// memory limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "cover/decode.h"
#include "cover/raw.h"
#include "support/libjpeg_writer.h"
#include "support/temp_dir.h"

namespace zavrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A 64 × 64 RGB progressive JPEG written by libjpeg with the scans given.
Bytes progressive(std::vector<jpeg_scan_info> scans) {
  Bytes rgb(64 * 64 * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 192);
  return test::libjpeg_encode(rgb.data(), 64, 64, 3, JCS_RGB, 90, [&](jpeg_compress_struct& c) {
    for (int k = 0; k < 3; ++k) c.comp_info[k].h_samp_factor = c.comp_info[k].v_samp_factor = 1;
    c.scan_info = scans.data();
    c.num_scans = static_cast<int>(scans.size());
  });
}

jpeg_scan_info scan(int component, int ss, int se, int ah, int al) {
  jpeg_scan_info s{};
  if (component < 0) {
    s.comps_in_scan = 3;
    for (int k = 0; k < 3; ++k) s.component_index[k] = k;
  } else {
    s.comps_in_scan = 1;
    s.component_index[0] = component;
  }
  s.Ss = ss;
  s.Se = se;
  s.Ah = ah;
  s.Al = al;
  return s;
}

// The DC scan, then every AC coefficient of every component in a scan of its own
// (`refined`: first at half precision, then refined), a valid progression of
// 1 + 189 or 1 + 378 scans.
std::vector<jpeg_scan_info> one_coefficient_a_scan(bool refined) {
  std::vector<jpeg_scan_info> scans{scan(-1, 0, 0, 0, 0)};
  for (int c = 0; c < 3; ++c)
    for (int k = 1; k < 64; ++k) {
      scans.push_back(scan(c, k, k, 0, refined ? 1 : 0));
      if (refined) scans.push_back(scan(c, k, k, 1, 0));
    }
  return scans;
}

// The offset of the last start-of-scan marker.
std::size_t last_scan(const Bytes& b) {
  std::size_t at = 0;
  for (std::size_t i = 2; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xDA) at = i;
  return at;
}

// The last scan given `times` more times before the end marker.
Bytes last_scan_repeated(const Bytes& jpeg, int times) {
  const std::size_t at = last_scan(jpeg);
  const Bytes scan_bytes(jpeg.begin() + static_cast<long>(at), jpeg.end() - 2);
  Bytes out(jpeg.begin(), jpeg.end() - 2);
  for (int i = 0; i < times; ++i) out.insert(out.end(), scan_bytes.begin(), scan_bytes.end());
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

TEST(CoverBombs, AProgressiveJpegWithScansBeyondTheLimitIsRefused) {
  const Bytes fewer = progressive(one_coefficient_a_scan(false));
  const Bytes more = progressive(one_coefficient_a_scan(true));
  ASSERT_LT(one_coefficient_a_scan(false).size(), static_cast<std::size_t>(cover::jpeg_max_scans));
  ASSERT_GT(one_coefficient_a_scan(true).size(), static_cast<std::size_t>(cover::jpeg_max_scans));
  const auto decoded = decode_cover_reduced(fewer, 0);
  ASSERT_TRUE(decoded.image) << "a valid progression under the limit decodes";
  EXPECT_EQ(decoded.image->width, 64u);
  const auto refused = decode_cover_reduced(more, 0);
  EXPECT_FALSE(refused.image);
  EXPECT_EQ(refused.refusal, CoverRefusal::Unreadable);
}

TEST(CoverBombs, AJpegWhoseDataTheLibraryWouldPatchUpIsRefused) {
  // A refinement scan given again: the library warns of a bogus progression and
  // would go on.
  const Bytes jpeg = progressive({scan(-1, 0, 0, 0, 0), scan(0, 1, 63, 0, 1), scan(1, 1, 63, 0, 1), scan(2, 1, 63, 0, 1),
                                  scan(0, 1, 63, 1, 0), scan(1, 1, 63, 1, 0), scan(2, 1, 63, 1, 0)});
  ASSERT_TRUE(decode_cover(jpeg));
  EXPECT_EQ(decode_cover_reduced(last_scan_repeated(jpeg, 1), 0).refusal, CoverRefusal::Unreadable);

  // The scan bomb: a 16 × 16 progressive picture declaring 20000 × 5000, then
  // ten thousand copies of its last scan.
  Bytes rgb(16 * 16 * 3, 90);
  Bytes bomb = test::libjpeg_encode(rgb.data(), 16, 16, 3, JCS_RGB, 90, [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); });
  for (std::size_t i = 2; i + 9 < bomb.size(); ++i) {
    if (bomb[i] == 0xFF && bomb[i + 1] == 0xC2) {
      bomb[i + 5] = 5000 >> 8;
      bomb[i + 6] = 5000 & 0xFF;
      bomb[i + 7] = 20000 >> 8;
      bomb[i + 8] = 20000 & 0xFF;
      break;
    }
  }
  bomb = last_scan_repeated(bomb, 10'000);
  for (std::uint32_t min_side : {0u, 1024u}) EXPECT_FALSE(decode_cover_reduced(bomb, min_side).image) << min_side;
}

void put32(Bytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(Bytes& png, const char* type, const Bytes& data) {
  put32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  put32(png, static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// A w × h 8-bit PNG of colour type `color` (`channels` samples a pixel) whose
// sample c of pixel (x, y) is sample(x, y, c), its rows deflated at the highest level.
template <class Sample>
Bytes png_of(std::uint32_t w, std::uint32_t h, std::uint8_t color, std::uint32_t channels, Sample sample) {
  Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  put32(ihdr, w);
  put32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, color, 0, 0, 0});
  chunk(png, "IHDR", ihdr);
  z_stream z{};
  deflateInit(&z, 9);
  Bytes row(std::size_t{w} * channels + 1, 0);
  Bytes out(1 << 16), idat;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x)
      for (std::uint32_t c = 0; c < channels; ++c) row[1 + std::size_t{x} * channels + c] = sample(x, y, c);
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == h ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      idat.insert(idat.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  chunk(png, "IDAT", idat);
  chunk(png, "IEND", {});
  return png;
}

Bytes png_of_zeros(std::uint32_t w, std::uint32_t h) {
  return png_of(w, h, 0, 1, [](std::uint32_t, std::uint32_t, std::uint32_t) -> std::uint8_t { return 0; });
}

TEST(CoverBombs, APngThatInflatesFarBeyondItsSizeIsRefusedAsTooLarge) {
  const Bytes bomb = png_of_zeros(10000, 10000);
  ASSERT_LT(bomb.size(), 1'000'000u);
  for (std::uint32_t min_side : {0u, 1024u}) {
    const auto refused = decode_cover_reduced(bomb, min_side);
    EXPECT_FALSE(refused.image) << min_side;
    EXPECT_EQ(refused.refusal, CoverRefusal::TooLarge) << min_side;
  }
  EXPECT_EQ(std::string(cover_too_large_note), "This picture is too large to show");
  // The same zeros at a size real pictures have decode.
  const auto small = decode_cover_reduced(png_of_zeros(300, 200), 0);
  ASSERT_TRUE(small.image);
  EXPECT_EQ(small.image->width, 300u);
}

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

Bytes read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A large PNG comes out reduced by a whole factor, each pixel the average of its
// block (colours weighted by alpha); an interlaced one, which needs all its rows at
// once, comes out whole.
TEST(CoverBombs, ALargePngIsDecodedReduced) {
  // Columns alternate between two greys: a block of 2 averages them.
  const Bytes plain = png_of(420, 260, 2, 3, [](std::uint32_t x, std::uint32_t, std::uint32_t) -> std::uint8_t {
    return x % 2 ? 30 : 10;
  });
  // Every other column red and opaque, the others blue and transparent: a block is red.
  const Bytes alpha = png_of(420, 260, 6, 4, [](std::uint32_t x, std::uint32_t, std::uint32_t c) -> std::uint8_t {
    static constexpr std::uint8_t red[4] = {255, 0, 0, 255}, clear_blue[4] = {0, 0, 255, 0};
    return x % 2 ? clear_blue[c] : red[c];
  });

  const auto reduced = decode_cover_reduced(plain, 120);
  ASSERT_TRUE(reduced.image);
  EXPECT_EQ(reduced.image->width, 210u);  // 260 / 120: a factor of 2
  EXPECT_EQ(reduced.image->height, 130u);
  EXPECT_EQ(reduced.image->pixels[0], 20);
  EXPECT_EQ(reduced.image->pixels[4 * 209 + 2], 20);
  EXPECT_EQ(reduced.image->pixels[3], 255);
  const auto full = decode_cover_reduced(plain, 0);
  ASSERT_TRUE(full.image);
  EXPECT_EQ(full.image->width, 420u);

  const auto weighted = decode_cover_reduced(alpha, 120);
  ASSERT_TRUE(weighted.image);
  EXPECT_EQ(weighted.image->width, 210u);
  const std::uint8_t* p = weighted.image->pixels.data();
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[2], 0);
  EXPECT_NEAR(p[3], 128, 1);

  if (!run("command -v convert")) GTEST_SKIP() << "ImageMagick is not installed";
  test::TempDir dir;
  const auto in = dir.path() / "plain.png", laced = dir.path() / "laced.png";
  {
    std::ofstream f(in, std::ios::binary);
    f.write(reinterpret_cast<const char*>(plain.data()), static_cast<std::streamsize>(plain.size()));
  }
  ASSERT_TRUE(run("convert '" + in.string() + "' -interlace PNG '" + laced.string() + "'"));
  const auto whole = decode_cover_reduced(read_bytes(laced), 120);
  ASSERT_TRUE(whole.image);
  EXPECT_EQ(whole.image->width, 420u);
  EXPECT_EQ(whole.image->pixels[0], 10);
  EXPECT_EQ(whole.image->pixels[4], 30);
}

}  // namespace
}  // namespace zavrin
