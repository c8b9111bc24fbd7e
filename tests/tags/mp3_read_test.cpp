/*
 * Checks the MP3 reader from the smallest part up: parsing one frame header, working out a
 * duration from a stretch of audio, and reading whole files with tags around that audio. frames()
 * lays equal frames end to end, and xing() or vbri() makes a header block to put into the first of
 * them. A duration comes from the frame count in such a block, or from size and bit rate when
 * there is none. Answers drawn from a prefix of the audio are held against the answer for the
 * whole.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "id3_build.h"
#include "tags/mp3/duration.h"

namespace zavrin {
namespace {

using namespace test;

TEST(MpegFrameHeader, Table) {
  struct Case {
    const char* name;
    ByteVec h;
    bool ok;
    std::uint64_t len;
    std::uint32_t kbps, rate, spf;
    bool mpeg1, mono;
  } cases[] = {
      {"mpeg1 layer3 128k 44.1k", {0xFF, 0xFB, 0x90, 0x44}, true, 417, 128, 44100, 1152, true, false},
      {"padded", {0xFF, 0xFB, 0x92, 0x44}, true, 418, 128, 44100, 1152, true, false},
      {"mono 48k 320k", {0xFF, 0xFB, 0xE4, 0xC0}, true, 960, 320, 48000, 1152, true, true},
      {"mpeg2 layer3 64k 22.05k", {0xFF, 0xF3, 0x80, 0x00}, true, 208, 64, 22050, 576, false, false},
      {"mpeg2.5 layer3 8k 8k", {0xFF, 0xE3, 0x18, 0xC0}, true, 72, 8, 8000, 576, false, true},
      {"mpeg1 layer1 32k 44.1k", {0xFF, 0xFF, 0x10, 0x00}, true, 8 * 4, 32, 44100, 384, true, false},
      {"mpeg1 layer2 384k 48k", {0xFF, 0xFD, 0xE4, 0x00}, true, 1152, 384, 48000, 1152, true, false},
      {"reserved version", {0xFF, 0xEB, 0x90, 0x00}, false, 0, 0, 0, 0, false, false},
      {"reserved layer", {0xFF, 0xF9, 0x90, 0x00}, false, 0, 0, 0, 0, false, false},
      {"free bitrate", {0xFF, 0xFB, 0x00, 0x00}, false, 0, 0, 0, 0, false, false},
      {"bad bitrate", {0xFF, 0xFB, 0xF0, 0x00}, false, 0, 0, 0, 0, false, false},
      {"reserved rate", {0xFF, 0xFB, 0x9C, 0x00}, false, 0, 0, 0, 0, false, false},
      {"no sync", {0xFF, 0xDB, 0x90, 0x00}, false, 0, 0, 0, 0, false, false},
      {"three bytes", {0xFF, 0xFB, 0x90}, false, 0, 0, 0, 0, false, false},
  };
  for (const auto& c : cases) {
    auto f = parse_mpeg_frame_header(c.h, 0);
    ASSERT_EQ(f.has_value(), c.ok) << c.name;
    // In the refused rows the remaining columns are mere placeholders and are not compared.
    if (!f) continue;
    EXPECT_EQ(f->frame_len, c.len) << c.name;
    EXPECT_EQ(f->bitrate_kbps, c.kbps) << c.name;
    EXPECT_EQ(f->sample_rate, c.rate) << c.name;
    EXPECT_EQ(f->samples_per_frame, c.spf) << c.name;
    EXPECT_EQ(f->mpeg1, c.mpeg1) << c.name;
    EXPECT_EQ(f->mono, c.mono) << c.name;
  }
  // From offset 1 only three bytes are left. At the largest offset, adding the header length wraps
  // round to 3, which a careless bounds check would accept.
  EXPECT_FALSE(parse_mpeg_frame_header(ByteVec{0xFF, 0xFB, 0x90, 0x44}, 1));
  EXPECT_FALSE(parse_mpeg_frame_header(ByteVec{0xFF, 0xFB, 0x90, 0x44}, UINT64_MAX));
}

// `count` MPEG-1 Layer III 128 kbit/s frames; the first may carry a header block.
ByteVec frames(int count, const ByteVec& first_extra = {}, std::size_t extra_at = 36) {
  ByteVec out;
  for (int k = 0; k < count; ++k) {
    ByteVec f{0xFF, 0xFB, 0x90, 0x44};
    f.resize(417, 0x55);
    // The block overwrites filler and the frame keeps its 417 bytes, so the next header stays in
    // place. The block has to fit into the 381 bytes after offset 36.
    if (k == 0 && !first_extra.empty()) std::copy(first_extra.begin(), first_extra.end(), f.begin() + extra_at);
    append(out, f);
  }
  return out;
}

// The lowest bit of flags says whether a frame count follows. The count is written in any case, so
// flags without that bit test that the reader ignores it.
ByteVec xing(std::string_view tag, std::uint32_t flags, std::uint32_t count) {
  ByteVec x = bytes(tag);
  put_u32_be(x, flags);
  put_u32_be(x, count);
  return x;
}

// The frame count sits at byte 14 of the block, after the four letters and ten bytes that are left
// at zero.
ByteVec vbri(std::uint32_t count) {
  ByteVec v = bytes("VBRI");
  v.resize(14, 0);
  put_u32_be(v, count);
  return v;
}

// A count in the block wins over the data present: 1000 frames give 26.12 s though only ten are
// there. Without a count, ten frames give 4170 * 8 / 128000 = 0.260625 s. Ten times the frame time
// would be 0.2612 s, so the tolerance tells the two methods apart.
TEST(Mp3Duration, HeaderKinds) {
  const double per_frame = 1152.0 / 44100.0;
  struct Case {
    const char* name;
    ByteVec data;
    double seconds;
  } cases[] = {
      {"xing", frames(10, xing("Xing", 1, 1000)), 1000 * per_frame},
      {"info", frames(10, xing("Info", 0x0F, 250)), 250 * per_frame},
      // No frames flag: the VBRI block is looked at, then the bit rate.
      {"xing without frames", frames(10, xing("Xing", 0x06, 1000)), 10 * 417 * 8 / 128000.0},
      {"vbri", frames(10, vbri(400)), 400 * per_frame},
      {"cbr", frames(20), 20 * 417 * 8 / 128000.0},
      {"nothing", ByteVec(3000, 0x11), 0},
      {"tiny", ByteVec{0xFF, 0xFB, 0x90, 0x44}, 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(mp3_duration(c.data, c.data.size()), c.seconds, 1e-9) << c.name;

}

TEST(Mp3Duration, FalseSyncIsSkipped) {
  // A lone FF FB before the real frames: its successor is no frame, so it is skipped.
  ByteVec data{0xFF, 0xFB, 0x90, 0x44, 0, 0, 0};
  // The false header at 0 points to byte 417, which falls into the filler of the first real frame.
  // Taking it for a frame would give about 0.13 s from the bit rate instead of 1.097 s.
  append(data, frames(5, xing("Xing", 1, 42)));
  EXPECT_NEAR(mp3_duration(data, data.size()), 42 * 1152.0 / 44100.0, 1e-9);
}

TEST(Mp3Duration, APrefixEndingWhereASuccessorWouldEndDoesNotDecide) {
  // A lone header whose successor would end exactly at the prefix's end: the whole
  // window shows there is no successor, so the frame there does not count.
  ByteVec w{0xFF, 0xFB, 0x90, 0x44};
  // The successor's header would fill bytes 417 to 420, and the real frames start at 521. Their
  // Xing block is at 557, past the longest cut of 539, so no prefix tried here can hold the count
  // that the right answer rests on.
  w.resize(417 + 4 + 100, 0x11);
  append(w, frames(4, xing("Xing", 1, 99)));
  const double whole = mp3_duration(w, w.size());
  EXPECT_NEAR(whole, 99 * 1152.0 / 44100.0, 1e-9);
  for (std::size_t cut = 400; cut < 540; ++cut) {
    auto part = mp3_duration_from_prefix(std::span<const std::uint8_t>(w).first(cut), w.size());
    // No answer is allowed, as it means that more data is needed. A given answer must equal the
    // full one exactly, without tolerance.
    if (part) {
      EXPECT_EQ(*part, whole) << "cut " << cut;
    }
  }
}

TEST(Mp3Duration, APrefixDecidesOnlyWhatTheWholeWindowWould) {
  // Frames placed so that their start, their successor or their header block fall on
  // either side of a 4 KiB prefix; junk of several kinds before them.
  std::mt19937 rng(7);
  int decided = 0;
  for (int round = 0; round < 400; ++round) {
    ByteVec w;
    const std::size_t lead = std::uniform_int_distribution<std::size_t>(0, 5000)(rng);
    for (std::size_t k = 0; k < lead; ++k) {
      // Junk with false syncs now and then.
      std::uint8_t b = static_cast<std::uint8_t>(rng());
      w.push_back(k % 97 == 0 ? 0xFF : b);
    }
    const int kind = round % 3;
    // Rounds take turns between a Xing block, a VBRI block and none. The counts grow with the
    // round, so a mix-up of blocks shows in the result.
    append(w, frames(4, kind == 0 ? xing("Xing", 1, 100 + round) : kind == 1 ? vbri(50 + round) : ByteVec{}));
    w.resize(std::min<std::size_t>(w.size(), 65536));
    const double whole = mp3_duration(w, w.size());
    // Beside the fixed 4096, the cuts fall just before the first frame, right after the four
    // letters of its header block (36 + 4), and one byte short of the second frame's complete
    // header (417 + 3).
    for (std::size_t cut : {std::size_t{4096}, lead, lead + 40, lead + 420}) {
      // The data ends 1668 bytes after the junk, so 4096 is no real prefix when the junk is 2428
      // bytes or less.
      if (cut >= w.size()) continue;
      auto part = mp3_duration_from_prefix(std::span<const std::uint8_t>(w).first(cut), w.size());
      if (part) {
        ++decided;
        EXPECT_EQ(*part, whole) << "round " << round << " cut " << cut;
      }
    }
  }
  EXPECT_GT(decided, 40);  // the early answer is actually used
}

class Mp3File : public ::testing::Test {
 protected:
  TempDir dir;
};

// Both leading tags are read, and each supplies the field the other lacks. The audio range leaves
// out the tags and the last 128 bytes; counting those would lengthen the duration by 0.008 s, far
// over the tolerance.
TEST_F(Mp3File, LeadingTagsAndTrailingId3v1) {
  ByteVec tag1 = id3_tag(3, id3_text(3, "TIT2", "First"), 0, 20);
  ByteVec tag2 = id3_tag(4, id3_text(4, "TPE1", "Second"));
  ByteVec audio = frames(8);
  ByteVec v1 = bytes("TAG");
  v1.resize(128, ' ');
  ByteVec file = tag1;
  append(file, tag2);
  append(file, audio);
  append(file, v1);
  auto r = read_file(dir.write("song.mp3", file));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->format, "mp3");
  EXPECT_EQ(r->tags.title, "First");
  EXPECT_EQ(r->tags.artist, "Second");
  ASSERT_EQ(r->audio.size(), 1u);
  EXPECT_EQ(r->audio[0], (ByteRange{tag1.size() + tag2.size(), audio.size()}));
  const auto& layout = std::get<FileLayout::Mp3>(r->layout.variant);
  ASSERT_EQ(layout.frames.size(), 2u);
  EXPECT_EQ(layout.frames[0].id, "TIT2");
  EXPECT_EQ(layout.frames[1].id, "TPE1");
  EXPECT_NEAR(r->duration, audio.size() * 8 / 128000.0, 1e-9);
}

TEST_F(Mp3File, AudioStartAndEndCases) {
  ByteVec v5 = id3_tag(3, id3_text(3, "TIT2", "x"));
  v5[3] = 5;  // not a version this reader knows: the file is audio from byte 0
  append(v5, frames(2));
  auto a = read_file(dir.write("v5.mp3", v5));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->audio[0], (ByteRange{0, v5.size()}));
  EXPECT_EQ(a->tags.title, "");

  struct Refused {
    const char* name;
    ByteVec data;
  } refused[] = {
      {"only tags", id3_tag(3, id3_text(3, "TIT2", "x"), 0, 100)},
      {"empty", {}},
      {"tag claims past the end", [] {
         ByteVec t = id3_tag(3, id3_text(3, "TIT2", "x"));
         // Byte 8 belongs to the tag size, which uses seven bits per byte, so 0x7F there claims at
         // least 127 * 128 = 16256 bytes. The 200 bytes added afterwards are far fewer, and
         // nothing is left as audio.
         t[8] = 0x7F;
         t.resize(t.size() + 200, 0xAA);
         return t;
       }()},
      {"only ID3v1", [] {
         ByteVec t = bytes("TAG");
         t.resize(128, 0);
         return t;
       }()},
  };
  for (const auto& c : refused) {
    auto r = read_file(dir.write(std::string(c.name) + ".mp3", c.data));
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message, "no audio in this MP3") << c.name;
  }

  // A file shorter than 128 bytes that starts "TAG" has no ID3v1 block.
  ByteVec small = bytes("TAG and a little audio");
  auto s = read_file(dir.write("small.mp3", small));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->audio[0], (ByteRange{0, small.size()}));
  // Bytes without any frame header are still accepted as audio; only the duration stays 0.
  EXPECT_EQ(s->duration, 0);
}

TEST_F(Mp3File, DurationComesFromTheAudioNotTheTrailer) {
  // Xing inside the first frame after a tag.
  ByteVec file = id3_tag(3, id3_text(3, "TIT2", "x"));
  // The block promises 1234 frames, about 32.2 s, while the six frames present would make 0.16 s
  // by their bit rate. The search for it must therefore start after the tag.
  append(file, frames(6, xing("Info", 1, 1234)));
  auto r = read_file(dir.write("vbr.mp3", file));
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->duration, 1234 * 1152.0 / 44100.0, 1e-9);
}

}  // namespace
}  // namespace zavrin
