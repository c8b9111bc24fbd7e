// Cover decoding against ImageMagick's own decoding of pictures it made, the size
// note, the limits, and the RGB JPEG that replaces a CMYK cover.
#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "cover/decode.h"
#include "support/libjpeg_writer.h"
#include "support/temp_dir.h"

namespace zavrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a whole file as bytes. A file that cannot be opened gives an empty vector rather than an
// error, so a failed convert shows up later as a size mismatch or a refused decode.
Bytes read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Quotes for the shell, so blanks in the temporary path stay in one argument. The path must hold
// no single quote of its own. Format prefixes such as rgba: go inside the quotes, joined to the
// path.
std::string q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

class CoverDecode : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!run("command -v convert")) GTEST_SKIP() << "ImageMagick is not installed";
  }
  // Makes a picture with ImageMagick from `args` and returns its bytes.
  Bytes make(const std::string& name, const std::string& args) {
    const auto path = dir.path() / name;
    EXPECT_TRUE(run("convert " + args + " " + q(path))) << args;
    return read_bytes(path);
  }
  // ImageMagick's RGBA pixels of a picture (`extra` goes before the output, e.g. a colour space).
  Bytes oracle(const std::string& name, const std::string& extra = "") {
    const auto out = dir.path() / (name + ".rgba");
    EXPECT_TRUE(run("convert " + q(dir.path() / name) + " " + extra + " -depth 8 " + q("rgba:" + out.string())));
    return read_bytes(out);
  }
  // ImageMagick's 16-bit RGBA samples of a picture, each rounded to 8 bits.
  Bytes oracle16(const std::string& name) {
    const auto out = dir.path() / (name + ".rgba16");
    EXPECT_TRUE(run("convert " + q(dir.path() / name) + " -depth 16 -endian LSB " + q("rgba:" + out.string())));
    Bytes raw = read_bytes(out);
    Bytes rounded;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
      const unsigned v = raw[i] | (raw[i + 1] << 8);
      // Scales 0..65535 to 0..255 and rounds to the nearest: 128 gives (32640 + 32767) / 65535 =
      // 0, while 129 gives (32895 + 32767) / 65535 = 1. Keeping just the high byte would give 0
      // for both.
      rounded.push_back(static_cast<std::uint8_t>((v * 255 + 32767) / 65535));
    }
    return rounded;
  }
  // Returns what identify prints for the format, by way of a text file. The exit status is
  // ignored: a failed call leaves the file empty, and the empty string then fails the caller's
  // comparison.
  std::string identify(const std::string& name, const std::string& format) {
    const auto out = dir.path() / (name + ".txt");
    std::system(("identify -format '" + format + "' " + q(dir.path() / name) + " > " + q(out) + " 2>/dev/null").c_str());
    auto b = read_bytes(out);
    return std::string(b.begin(), b.end());
  }
  test::TempDir dir;
};

// Largest difference between two samples at the same place. Unequal sizes give 1000, beyond the
// 255 that two bytes can differ by, so they fail the bound of each test here; two empty buffers
// give 0.
int max_difference(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return 1000;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

TEST_F(CoverDecode, PngsMatchImageMagickExactly) {
  struct PngCase {
    std::string name;
    std::string args;
    std::string colour_type;  // as identify reports the file's own PNG colour type
    bool sixteen = false;     // compared with ImageMagick's 16-bit samples, rounded
  };
  // The arguments steer convert towards the five PNG colour types: 0 grey, 2 RGB, 3 palette, 4
  // grey with alpha and 6 RGBA, at several bit depths. Further rows cover a transparent colour
  // without an alpha channel and interlaced data.
  const PngCase cases[] = {
      {"rgb16.png", "-size 23x11 gradient:#102030-#f0e1d2 -depth 16", "2", true},
      {"rgba16.png", "-size 9x9 gradient:#ff000010-#00ffffe0 -depth 16", "6", true},
      {"palette.png",
       "-size 12x6 xc:none -fill '#c03010' -draw 'rectangle 0,0 5,5' -fill '#2050f0' -draw 'rectangle 8,0 11,5' "
       "PNG8:",
       "3"},
      {"grey_alpha.png",
       "-size 10x4 gradient:black-white \\( -size 10x4 gradient:#ffffff-#202020 \\) -alpha off -compose "
       "CopyOpacity -composite -define png:color-type=4",
       "4"},
      {"grey2.png", "-size 7x3 gradient:black-white -depth 2 -define png:color-type=0 -define png:bit-depth=2", "0"},
      {"grey16.png",
       "-size 300x2 gradient:#101010-#f0f0f0 -colorspace Gray -define png:bit-depth=16 -define png:color-type=0", "0",
       true},
      {"grey_alpha16.png",
       "-size 300x2 gradient:#101010-#f0f0f0 -colorspace Gray \\( -size 300x2 gradient:#ffffff-#303030 \\) -alpha off "
       "-compose CopyOpacity -composite -define png:color-type=4 -define png:bit-depth=16",
       "4", true},
      {"rgb_trns.png", "-size 4x4 xc:red -fill blue -draw 'point 0,0' -transparent blue -define png:color-type=2", "2"},
      {"interlaced.png", "-size 17x13 gradient:#00ff00-#ff00ff -depth 8 -interlace PNG -define png:color-type=2", "2"},
  };
  for (const PngCase& c : cases) {
    std::string args = c.args;
    std::string prefix;
    // PNG8: at the end of the arguments is a marker for this loop. convert wants the prefix joined
    // to the output name, so its five characters are cut off here and put before the path, inside
    // the quotes.
    if (args.ends_with("PNG8:")) {
      prefix = "PNG8:";
      args.resize(args.size() - 5);
    }
    const auto path = dir.path() / c.name;
    ASSERT_TRUE(run("convert " + args + " " + q(prefix + path.string()))) << c.name;
    // Confirms that the file has the colour type the row is about. If convert had picked another,
    // the pixel comparison could pass without testing that kind of file.
    EXPECT_EQ(identify(c.name, "%[png:IHDR.color-type-orig]"), c.colour_type) << c.name;
    auto image = decode_cover(read_bytes(path));
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(max_difference(image->pixels, c.sixteen ? oracle16(c.name) : oracle(c.name)), 0) << c.name;
  }
}

TEST_F(CoverDecode, PaletteTransparencyBecomesAlpha) {
  const auto path = dir.path() / "p.png";
  ASSERT_TRUE(run("convert -size 4x1 xc:none -fill red -draw 'point 0,0' " + q("PNG8:" + path.string())));
  auto image = decode_cover(read_bytes(path));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels[3], 255);
  EXPECT_EQ(image->pixels[7], 0);
}

TEST_F(CoverDecode, JpegsMatchImageMagickClosely) {
  const std::pair<std::string, std::string> cases[] = {
      {"baseline.jpg", "-size 40x24 gradient:#ff8000-#0040ff -quality 90"},
      {"progressive.jpg", "-size 33x19 gradient:#10f010-#f010f0 -interlace JPEG -quality 85"},
      {"subsampled.jpg", "-size 16x16 gradient:red-blue -sampling-factor 2x2 -quality 95"},
  };
  for (const auto& [name, args] : cases) {
    auto image = decode_cover(make(name, args));
    ASSERT_TRUE(image) << name;
    // JPEG decoders may round differently in the inverse transform, the chroma upsampling and the
    // colour conversion, so a difference of 2 is allowed.
    EXPECT_LE(max_difference(image->pixels, oracle(name)), 2) << name;
  }
  EXPECT_EQ(identify("progressive.jpg", "%[interlace]"), "JPEG");
}

TEST_F(CoverDecode, GreyJpeg) {
  auto image = decode_cover(make("grey.jpg", "-size 10x10 gradient:black-white -colorspace Gray"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 10u);
  EXPECT_EQ(image->height, 10u);
  ASSERT_EQ(image->pixels.size(), 400u);
  for (std::size_t i = 0; i < 400; i += 4) {
    EXPECT_EQ(image->pixels[i], image->pixels[i + 1]);
    EXPECT_EQ(image->pixels[i], image->pixels[i + 2]);
    EXPECT_EQ(image->pixels[i + 3], 255);
  }
  EXPECT_LE(max_difference(image->pixels, oracle("grey.jpg")), 1);
}

TEST_F(CoverDecode, InvertedCmykJpegHasTheRightColours) {
  // ImageMagick writes CMYK with the Adobe marker and inverted samples, as Photoshop does.
  Bytes bytes = make("cmyk.jpg",
                     "-size 24x8 xc:red xc:#00a0ff xc:#f0f000 +append -resize 24x8! -colorspace CMYK -quality 95");
  EXPECT_EQ(identify("cmyk.jpg", "%[colorspace]"), "CMYK");
  auto image = decode_cover(bytes);
  ASSERT_TRUE(image);
  EXPECT_LE(max_difference(image->pixels, oracle("cmyk.jpg", "-colorspace sRGB")), 3);
  // The first column is red.
  EXPECT_GT(image->pixels[0], 230);
  EXPECT_LT(image->pixels[1], 25);
  EXPECT_LT(image->pixels[2], 25);
}

// A 4-component JPEG written by libjpeg itself, CMYK or YCCK, with or without the
// Adobe marker that says the samples are inverted.
Bytes libjpeg_four_components(const std::vector<std::uint8_t>& samples, unsigned w, unsigned h, J_COLOR_SPACE space,
                              bool adobe) {
  return test::libjpeg_encode(samples.data(), w, h, 4, JCS_CMYK, 100, [&](jpeg_compress_struct& c) {
    jpeg_set_colorspace(&c, space);
    // Must follow jpeg_set_colorspace, which sets this flag itself and would overwrite the choice.
    c.write_Adobe_marker = adobe ? TRUE : FALSE;
  });
}

TEST(CoverCmyk, AdobeInversionIsHonoured) {
  // 8x8 of one ink mix: 0 cyan, 100 % magenta, 100 % yellow, 0 black = red.
  const std::uint8_t ink[4] = {0, 255, 255, 0};
  struct C {
    J_COLOR_SPACE space;
    bool adobe;
  };
  // YCCK without the marker is left out: libjpeg takes four components for CMYK when no Adobe
  // marker names a transform, so such a file would not be recognised as YCCK.
  for (C c : {C{JCS_CMYK, true}, C{JCS_CMYK, false}, C{JCS_YCCK, true}}) {
    std::vector<std::uint8_t> samples;
    for (int i = 0; i < 64; ++i) {
      // Marked files store 255 minus the ink, here 255, 0, 0, 255. Both forms describe the same
      // red, so the checks below serve all three cases.
      for (int k = 0; k < 4; ++k) samples.push_back(c.adobe ? std::uint8_t(255 - ink[k]) : ink[k]);
    }
    auto image = decode_cover(libjpeg_four_components(samples, 8, 8, c.space, c.adobe));
    ASSERT_TRUE(image) << c.space << c.adobe;
    EXPECT_GT(image->pixels[0], 245) << c.space << c.adobe;
    EXPECT_LT(image->pixels[1], 10) << c.space << c.adobe;
    EXPECT_LT(image->pixels[2], 10) << c.space << c.adobe;
    EXPECT_EQ(image->pixels[3], 255);
  }
  std::uint8_t rgb[3];
  const std::uint8_t half_black[4] = {0, 0, 0, 128};
  // With no colour ink, black alone sets the result: 255 - 128 = 127. The inverted sample 127
  // below means the same ink, 255 - 127 = 128, and must give 127 again.
  cmyk_to_rgb(half_black, rgb, false);
  EXPECT_EQ(rgb[0], 127);
  const std::uint8_t half_black_inverted[4] = {255, 255, 255, 127};
  cmyk_to_rgb(half_black_inverted, rgb, true);
  EXPECT_EQ(rgb[0], 127);
}

TEST_F(CoverDecode, ConvertedCoverIsAnRgbBaselineJpeg) {
  Bytes cmyk = make("c.jpg", "-size 30x20 gradient:#00c0ff-#ff2060 -colorspace CMYK -quality 92");
  auto converted = rgb_jpeg_from_cover(cmyk);
  ASSERT_TRUE(converted.ok()) << converted.error();
  write_bytes(dir.path() / "rgb.jpg", *converted);
  // Expected in turn: sRGB, no chroma subsampling (1x1 for the three components), ImageMagick's
  // quality estimate of 94, not progressive, and the size of the source.
  EXPECT_EQ(identify("rgb.jpg", "%[colorspace] %[jpeg:sampling-factor] %Q %[interlace] %wx%h"),
            "sRGB 1x1,1x1,1x1 94 None 30x20");
  EXPECT_EQ(identify("rgb.jpg", "%[jpeg:colorspace]"), "2");  // YCbCr in the file
  // The colours survive the conversion.
  auto back = decode_cover(*converted);
  ASSERT_TRUE(back);
  EXPECT_LE(max_difference(back->pixels, oracle("c.jpg", "-colorspace sRGB")), 6);
  // JFIF and baseline: an APP0 "JFIF" segment and an SOF0 frame header.
  const Bytes& b = *converted;
  ASSERT_GT(b.size(), 12u);
  // The identifier starts at byte 6, after two bytes each for the start marker, the APP0 marker
  // and the segment length.
  EXPECT_EQ(std::string(b.begin() + 6, b.begin() + 10), "JFIF");
  bool sof0 = false;
  for (std::size_t i = 0; i + 1 < b.size(); ++i) {
    // Bytes are scanned without parsing segments. Compressed scan data cannot imitate these
    // markers, since there FF is followed by 00 or a restart marker. C1 marks an extended and C2 a
    // progressive frame.
    if (b[i] == 0xFF && b[i + 1] == 0xC0) sof0 = true;
    if (b[i] == 0xFF && (b[i + 1] == 0xC2 || b[i + 1] == 0xC1)) FAIL() << "not baseline";
  }
  EXPECT_TRUE(sof0);
}

TEST(CoverEncode, RefusesBadSizes) {
  CoverImage none;
  EXPECT_FALSE(encode_cover_jpeg(none).ok());
  CoverImage short_pixels{Bytes(4 * 3), 2, 2};
  EXPECT_FALSE(encode_cover_jpeg(short_pixels).ok());
  // The buffer fits the size, so the width alone is at fault: 65536 is one more than a 16-bit JPEG
  // size field can hold.
  CoverImage wide{Bytes(4 * 65536), 65536, 1};
  EXPECT_FALSE(encode_cover_jpeg(wide).ok());
  CoverImage ok{Bytes(4 * 4, 200), 2, 2};
  EXPECT_TRUE(encode_cover_jpeg(ok).ok());
}

// Builds a PNG that stops after a well-formed IHDR chunk, so a decoder learns the size but finds
// no image data. Numbers are big-endian: 50000 is written as 00 00 C3 50.
Bytes png_header_only(std::uint32_t w, std::uint32_t h) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t v : {w, h}) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
  }
  for (std::uint8_t v : {8, 6, 0, 0, 0}) b.push_back(v);  // 8-bit RGBA
  // The checksum covers the chunk type and its data, 4 + 13 = 17 bytes, starting after the 8-byte
  // signature and the 4-byte length. With a wrong one the header could be refused before its size
  // is looked at.
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, b.data() + 12, 17));
  for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(crc >> s));
  return b;
}

TEST_F(CoverDecode, LimitsAndBrokenData) {
  EXPECT_FALSE(decode_cover(Bytes{}));
  EXPECT_FALSE(decode_cover(Bytes{0x89}));
  EXPECT_FALSE(decode_cover(Bytes{0xFF, 0xD8}));
  EXPECT_FALSE(decode_cover(Bytes{0xFF, 0xD8, 0xFF}));
  EXPECT_FALSE(decode_cover(Bytes{0x89, 0x50, 0x4E, 0x47, 0, 0, 0}));
  EXPECT_FALSE(decode_cover(Bytes{'G', 'I', 'F', '8', '9', 'a'}));
  // A header that asks for 50000 x 50000 RGBA pixels (10 GB) decodes to none, quickly.
  EXPECT_FALSE(decode_cover(png_header_only(50000, 50000)));
  EXPECT_FALSE(decode_cover(png_header_only(1, 1)));  // no image data

  Bytes jpeg = make("small.jpg", "-size 16x16 xc:#336699");
  Bytes png = make("small.png", "-size 16x16 xc:#336699");
  ASSERT_TRUE(decode_cover(jpeg));
  ASSERT_TRUE(decode_cover(png));
  EXPECT_FALSE(decode_cover(Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2))));
  EXPECT_FALSE(decode_cover(Bytes(png.begin(), png.end() - 20)));

  // A JPEG frame header of 20000 x 20000 is within the side limit but over the pixel cap.
  Bytes huge = jpeg;
  for (std::size_t i = 2; i + 9 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      // After the marker come two bytes of length and one of precision, then height at i + 5 and
      // width at i + 7, high byte first. 20000 is 0x4E20, so both get 4E 20. If no baseline header
      // were found, the untouched copy would decode and the test would fail.
      huge[i + 5] = huge[i + 7] = 20000 >> 8;
      huge[i + 6] = huge[i + 8] = 20000 & 0xFF;
      break;
    }
  }
  EXPECT_FALSE(decode_cover(huge));
}

TEST(CoverJpeg, SideLimit) {
  // ImageMagick's own limits stop short of these sizes, so our encoder makes them.
  auto jpeg_of = [](std::uint32_t w, std::uint32_t h) {
    CoverImage image{Bytes(std::size_t(w) * h * 4, 128), w, h};
    auto encoded = encode_cover_jpeg(image);
    // An encoder failure returns empty bytes, which decode_cover refuses as well; without this
    // check the two refusals below could pass for the wrong reason.
    EXPECT_TRUE(encoded.ok());
    return encoded.ok() ? *encoded : Bytes{};
  };
  EXPECT_FALSE(decode_cover(jpeg_of(20001, 1)));
  EXPECT_FALSE(decode_cover(jpeg_of(1, 20001)));
  // The limit itself is allowed: 20000 x 1 pixels of four bytes make 80000.
  auto at_limit = decode_cover(jpeg_of(20000, 1));
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(at_limit->width, 20000u);
  EXPECT_EQ(at_limit->pixels.size(), 80000u);
}

TEST(CoverNote, Sizes) {
  // The squares of 3000 and 40000 get no note, and neither does an unknown size. A picture that is
  // not square gets the shape note alone, even at 3000 x 2000, where one side is under 3000.
  EXPECT_EQ(cover_note(PictureSize{3000, 3000}), "");
  EXPECT_EQ(cover_note(PictureSize{2999, 2999}), "2999 px. Stores ask for 3000.");
  EXPECT_EQ(cover_note(PictureSize{3000, 2000}), "3000 \u00d7 2000 px. Not square.");
  EXPECT_EQ(cover_note(PictureSize{40000, 40000}), "");
  EXPECT_EQ(cover_note(std::nullopt), "");
}

}  // namespace
}  // namespace zavrin
