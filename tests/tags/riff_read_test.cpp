// WAV and AIFF reading from hand-built files: the chunk walk (sizes, pad bytes,
// audio chunks whose size cannot be trusted), INFO/NAME/AUTH tags next to ID3,
// durations, and how little of a large file a read touches.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "read_fixture.h"
#include "tags/read.h"
#include "tags/riff/chunks.h"
#include "tags/util/io.h"

namespace zavrin {
namespace {

using Bytes = std::string;

// Low byte first, as WAV stores numbers: 1000 becomes E8 03 00 00.
Bytes le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
Bytes be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

enum class Order { Le, Be };

// A chunk with its stored size (the body's own unless given) and a pad byte
// after an odd body unless told to leave it out.
Bytes chunk(Order o, const Bytes& id, const Bytes& body, std::int64_t claimed = -1, bool pad = true) {
  // The claim is 64 bits wide so that it can hold every 32-bit size, FFFFFFFF included, and still
  // have a negative value for "none given".
  const std::uint32_t n = claimed < 0 ? static_cast<std::uint32_t>(body.size()) : static_cast<std::uint32_t>(claimed);
  Bytes out = id + (o == Order::Le ? le32(n) : be32(n)) + body;
  // Padding follows the real body and not the claimed size, so a false claim changes the size
  // field alone.
  if (pad && body.size() % 2 == 1) out += '\0';
  return out;
}
Bytes wchunk(const Bytes& id, const Bytes& body, std::int64_t claimed = -1, bool pad = true) {
  return chunk(Order::Le, id, body, claimed, pad);
}
Bytes achunk(const Bytes& id, const Bytes& body, std::int64_t claimed = -1, bool pad = true) {
  return chunk(Order::Be, id, body, claimed, pad);
}

// "fmt " of 16-bit stereo PCM at 250 Hz: 1000 bytes per second.
Bytes fmt_chunk() {
  // The lengths are given because the literals contain zero bytes, at which a plain C string would
  // end.
  const Bytes body = Bytes("\x01\x00\x02\x00", 4) + le32(250) + le32(1000) + Bytes("\x04\x00\x10\x00", 4);
  return wchunk("fmt ", body);
}

// The stored size counts "WAVE" and the chunks, but not the 8 bytes before them.
Bytes wav(const Bytes& chunks) { return "RIFF" + le32(static_cast<std::uint32_t>(chunks.size() + 4)) + "WAVE" + chunks; }
Bytes aiff(const Bytes& chunks, const Bytes& form = "AIFF") {
  return "FORM" + be32(static_cast<std::uint32_t>(chunks.size() + 4)) + form + chunks;
}

Bytes info_item(const Bytes& id, const Bytes& value) { return wchunk(id, value); }
Bytes info_list(const Bytes& items) { return wchunk("LIST", "INFO" + items); }

// An ID3v2.3 tag of Latin-1 text frames.
Bytes id3_tag(const std::vector<std::pair<std::string, std::string>>& frames) {
  Bytes body;
  for (const auto& [id, value] : frames) {
    // The leading zero byte selects Latin-1 and is counted in the frame's size, so an empty value
    // still makes a frame of 1 byte.
    const Bytes content = Bytes(1, '\0') + value;
    body += id + be32(static_cast<std::uint32_t>(content.size())) + Bytes(2, '\0') + content;
  }
  // The tag size leaves out the 10-byte header and is written with 7 bits to a byte, while the
  // version 2.3 frame sizes above use all 8.
  const std::uint32_t n = static_cast<std::uint32_t>(body.size());
  Bytes head("ID3\x03\x00\x00", 6);
  head += static_cast<char>((n >> 21) & 0x7F);
  head += static_cast<char>((n >> 14) & 0x7F);
  head += static_cast<char>((n >> 7) & 0x7F);
  head += static_cast<char>(n & 0x7F);
  return head + body;
}

// PCM-like bytes that never look like a chunk header.
Bytes audio_bytes(std::size_t n) { return Bytes(n, '\x01'); }

Result<ParsedFile, IoError> read_bytes(const Bytes& bytes, std::string_view format) {
  return test::read_string_bytes(bytes, format);
}

ParsedFile read_ok(const Bytes& bytes, std::string_view format) { return test::read_string_ok(bytes, format); }

// Throws if the layout is of another kind, so it is only for songs read as WAV or AIFF.
const FileLayout::Riff& layout_of(const ParsedFile& p) { return std::get<FileLayout::Riff>(p.layout.variant); }

std::vector<std::string> chunk_ids(const ParsedFile& p) {
  std::vector<std::string> ids;
  for (const RiffChunk& c : layout_of(p).chunks) ids.push_back(c.id);
  return ids;
}

TEST(RiffRead, WavAudioRangeDurationAndLayout) {
  const Bytes file = wav(fmt_chunk() + wchunk("data", audio_bytes(2500)));
  const ParsedFile p = read_ok(file, "wav");
  EXPECT_EQ(p.format, "wav");
  // 2500 bytes at 1000 bytes per second.
  EXPECT_DOUBLE_EQ(p.duration, 2.5);
  ASSERT_EQ(p.audio.size(), 1u);
  EXPECT_EQ(p.audio[0], (ByteRange{12 + 24 + 8, 2500}));
  EXPECT_EQ(layout_of(p).form_type, "WAVE");
  EXPECT_EQ(chunk_ids(p), (std::vector<std::string>{"fmt ", "data"}));
  // The chunk's offset is that of its header, 12 + 24, and its span takes in the 8 header bytes.
  // The audio range above starts after them, at 44.
  EXPECT_EQ(layout_of(p).chunks[1].offset, 36u);
  EXPECT_EQ(layout_of(p).chunks[1].span, 2508u);
}

TEST(RiffRead, InfoItemsFillWhatId3LeavesEmpty) {
  // The values carry what real files have around them: closing zeros, spaces, a full date and a
  // track number with a leading zero. ICMT has no field and must be passed over.
  const Bytes info = info_list(info_item("INAM", Bytes("Song\0\0", 6)) + info_item("IART", " Artist ") +
                               info_item("IPRD", "Album") + info_item("ICRD", "2021-05-04") + info_item("IGNR", "Jazz") +
                               info_item("ITRK", "07") + info_item("ICOP", "2021 Label") + info_item("ICMT", "ignored"));
  const ParsedFile p = read_ok(wav(fmt_chunk() + info + wchunk("id3 ", id3_tag({{"TIT2", ""}, {"TPE1", "Id3 Artist"}})) +
                                   wchunk("data", audio_bytes(10))),
                               "wav");
  EXPECT_EQ(p.tags, (TagSet{.title = "Song",         // the ID3 title is empty
                            .artist = "Id3 Artist",  // a non-empty ID3 value wins
                            .album = "Album",
                            .year = "2021",
                            .genre = "Jazz",
                            .trackNo = 7,
                            .copyright = "2021 Label"}));
  // The frame with the empty title is still listed in the layout, although its value gave way to
  // INFO.
  ASSERT_EQ(layout_of(p).frames.size(), 2u);
  EXPECT_EQ(layout_of(p).frames[1].id, "TPE1");
}

TEST(RiffRead, LaterInfoValueReplacesEarlierEvenWhenEmpty) {
  const Bytes info = info_list(info_item("INAM", "First") + info_item("INAM", "") + info_item("IPRT", "4000000000"));
  const ParsedFile p = read_ok(wav(fmt_chunk() + info + wchunk("data", audio_bytes(10))), "wav");
  // The second INAM is empty and still wins. With no ID3 title to fill the gap, the field ends up
  // empty.
  EXPECT_EQ(p.tags.title, "");
  EXPECT_EQ(p.tags.trackNo, 4000000000u);  // above 2^31, not wrapped
}

// Each row pairs a stored audio size with what really follows. One byte too many is forgiven and
// the range cut to the file, so 101 over 100 bytes reads as 100. Two too many, or sound left
// outside the chunk, is refused.
TEST(RiffRead, AudioChunkSizes) {
  struct Case {
    const char* what;
    Bytes file;
    std::string error;            // empty: reads
    std::uint64_t audio_length;
  };
  const Bytes head = fmt_chunk();
  // Taken from the library, so a new wording does not break the table.
  const std::string no_size = audio_chunk_size_message;
  const std::vector<Case> cases = {
      {"claims 1 byte more than the file", wav(head + wchunk("data", audio_bytes(100), 101, false)), "", 100},
      {"claims 2 bytes more", wav(head + wchunk("data", audio_bytes(100), 102, false)), no_size, 0},
      {"still recording (FFFFFFFF)", wav(head + wchunk("data", audio_bytes(100), 0xFFFFFFFF, false)), no_size, 0},
      {"size 0 at the end", wav(head + wchunk("data", "")), "", 0},
      // Sizes that do not cover the audio that follows: a save would drop it.
      {"size 0 with audio after it", wav(head + wchunk("data", "", 0) + audio_bytes(3000)), no_size, 0},
      {"size too small", wav(head + wchunk("data", audio_bytes(1000), 400)), no_size, 0},
      {"a few uncovered bytes", wav(head + wchunk("data", audio_bytes(1000)) + Bytes(3, '\x05')), no_size, 0},
      // Raw tags appended after the audio are no sound: such files still read.
      {"raw ID3v2 tag after the audio", wav(head + wchunk("data", audio_bytes(100)) + Bytes("ID3\x03\0\0\0\0\0\x01x", 11)), "", 100},
      {"ID3v1 block after the audio", wav(head + wchunk("data", audio_bytes(100)) + "TAG" + Bytes(125, '\0')), "", 100},
      {"size 0 then a chunk past the end", wav(head + wchunk("data", "", 0) + "abcd" + audio_bytes(50)), no_size, 0},
      {"AIFF: SSND then a chunk past the end",
       aiff(achunk("COMM", Bytes(18, '\0')) + achunk("SSND", Bytes(8, '\0') + audio_bytes(40), 48) + "Qx7z" +
            audio_bytes(400)),
       no_size, 0},
      {"no audio chunk", wav(head + wchunk("LIST", "INFO")), "no audio in this file", 0},
  };
  for (const Case& c : cases) {
    // The format comes from the file's own first four bytes, which lets WAV and AIFF rows share
    // the table.
    const std::string_view format = c.file.substr(0, 4) == "FORM" ? "aiff" : "wav";
    auto parsed = read_bytes(c.file, format);
    // An empty error in the row means the file must read. An ASSERT ends the whole test, so later
    // rows do not run after a failure.
    if (c.error.empty()) {
      ASSERT_TRUE(parsed.ok()) << c.what << ": " << parsed.error().message;
      ASSERT_EQ(parsed->audio.size(), 1u) << c.what;
      EXPECT_EQ(parsed->audio[0].length, c.audio_length) << c.what;
    } else {
      ASSERT_FALSE(parsed.ok()) << c.what;
      EXPECT_EQ(parsed.error().message, c.error) << c.what;
    }
  }
}

TEST(RiffRead, EmptyDataChunkReadsWithZeroDuration) {
  const ParsedFile p = read_ok(wav(fmt_chunk() + wchunk("data", "")), "wav");
  // No bytes at 1000 per second is a duration of 0 and not a failed read.
  EXPECT_EQ(p.duration, 0.0);
  EXPECT_EQ(p.audio[0].length, 0u);
}

TEST(RiffRead, ChunksAfterTheAudioAreKept) {
  const ParsedFile p = read_ok(wav(fmt_chunk() + wchunk("data", audio_bytes(11)) + info_list(info_item("INAM", "After"))), "wav");
  // The walk does not stop at the audio: a LIST behind it is found and its title used.
  EXPECT_EQ(chunk_ids(p), (std::vector<std::string>{"fmt ", "data", "LIST"}));
  EXPECT_EQ(layout_of(p).chunks[1].span, 8u + 11u + 1u);  // the pad byte counts
  EXPECT_EQ(p.tags.title, "After");
}

TEST(RiffRead, MissingPadByteDoesNotHideLaterChunks) {
  // An odd-sized chunk written without its pad byte, then INFO and data.
  const Bytes file = wav(fmt_chunk() + wchunk("JUNK", "abc", -1, false) + info_list(info_item("INAM", "Found")) +
                         wchunk("data", audio_bytes(20)));
  // JUNK starts at 36 and its 3-byte body ends at 47. In this file the next header starts right
  // there, so a walk that steps to 48 regardless would read "IST" and miss both the tags and the
  // audio.
  const ParsedFile p = read_ok(file, "wav");
  EXPECT_EQ(chunk_ids(p), (std::vector<std::string>{"fmt ", "JUNK", "LIST", "data"}));
  EXPECT_EQ(layout_of(p).chunks[1].span, 8u + 3u);  // no pad byte in the file
  EXPECT_EQ(layout_of(p).chunks[2].offset, 36u + 11u);
  EXPECT_EQ(p.tags.title, "Found");

  // With the pad byte present the walk steps over it.
  const ParsedFile padded = read_ok(wav(fmt_chunk() + wchunk("JUNK", "abc") + wchunk("data", audio_bytes(20))), "wav");
  // Here the byte at 47 is the pad: it counts in the span, 8 + 3 + 1, and data starts at 48.
  EXPECT_EQ(layout_of(padded).chunks[1].span, 12u);
  EXPECT_EQ(layout_of(padded).chunks[2].offset, 48u);
}

TEST(RiffRead, OddLastChunkWithoutPadAtTheEnd) {
  const ParsedFile p = read_ok(wav(fmt_chunk() + wchunk("data", audio_bytes(7), -1, false)), "wav");
  // The file ends with the 7th audio byte, so no pad is counted: 8 + 7.
  EXPECT_EQ(layout_of(p).chunks.back().span, 15u);
  EXPECT_EQ(p.audio[0].length, 7u);
}

TEST(RiffRead, UnprintableIdEndsTheWalk) {
  const ParsedFile p =
      read_ok(wav(fmt_chunk() + wchunk("data", audio_bytes(10)) + wchunk("LIST", "INFO") + Bytes("\x01" "bad", 4) + le32(4) + "xxxx"),
              "wav");
  // An id with the byte 01 ends the walk quietly, and the chunks before it stand. Stray bytes
  // directly behind the audio are refused instead, as AudioChunkSizes shows.
  EXPECT_EQ(chunk_ids(p), (std::vector<std::string>{"fmt ", "data", "LIST"}));
}

TEST(RiffRead, RefusedContainers) {
  struct Case {
    Bytes file;
    std::string_view format;
    std::string error;
  };
  // The requested format decides and not the content, so a good AIFF read as WAV is refused, and
  // the other way round. RF64 gets a message of its own, and "RIF" is too short to hold a header.
  const std::vector<Case> cases = {
      {"RF64" + le32(0xFFFFFFFF) + "WAVE" + fmt_chunk(), "wav", "Zavrin can’t save into RF64 files (WAVs over 4 GB) yet"},
      {aiff(achunk("SSND", Bytes(8, '\0'))), "wav", "not a WAV file"},
      {"RIF", "wav", "not a WAV file"},
      {"RIFF" + le32(4) + "AVI " + fmt_chunk(), "wav", "not a WAV file"},
      {wav(fmt_chunk()), "aiff", "not an AIFF file"},
      {"FORM" + be32(4) + "8SVX" + achunk("BODY", "x"), "aiff", "not an AIFF file"},
  };
  for (const Case& c : cases) {
    auto parsed = read_bytes(c.file, c.format);
    ASSERT_FALSE(parsed.ok()) << c.error;
    EXPECT_EQ(parsed.error().message, c.error);
  }
}

// 44100 Hz as an 80-bit extended float.
Bytes comm_body(std::uint32_t frames) {
  // 18 bytes: channels, frames, bits and rate. The exponent 400E less the bias 3FFF is 15, which
  // makes the leading mantissa bits AC44 stand for the whole number 44100.
  return Bytes("\x00\x02", 2) + be32(frames) + Bytes("\x00\x10", 2) + Bytes("\x40\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10);
}

TEST(RiffRead, AiffDurationNameAuthAndId3) {
  const Bytes ssnd = Bytes(8, '\0') + audio_bytes(100);
  const Bytes file = aiff(achunk("COMM", comm_body(441000)) + achunk("NAME", Bytes("Caf\xE9\0", 5)) + achunk("AUTH", " Auteur ") +
                              achunk("SSND", ssnd) + achunk("ID3 ", id3_tag({{"TALB", "Album"}, {"TPE1", "Id3 Artist"}})),
                          "AIFC");
  const ParsedFile p = read_ok(file, "aiff");
  EXPECT_EQ(p.format, "aiff");
  // 441000 frames at 44100 per second. The rate passes through a float, so the comparison allows a
  // tiny error.
  EXPECT_NEAR(p.duration, 10.0, 1e-9);
  EXPECT_EQ(p.tags.title, "Caf\xC3\xA9");  // Latin-1 NAME
  // ID3 wins over AUTH, just as it wins over INFO in a WAV, while the title comes from NAME
  // because the tag has none.
  EXPECT_EQ(p.tags.artist, "Id3 Artist");
  EXPECT_EQ(p.tags.album, "Album");
  EXPECT_EQ(layout_of(p).form_type, "AIFC");
  // The audio range holds SSND's offset and block-size fields too.
  const std::uint64_t ssnd_at = 12 + (8 + 18) + (8 + 5 + 1) + (8 + 8);
  // 12 + 26 + 14 + 16 puts the SSND header at 68, so the range starts at 76 and has 108 bytes. The
  // NAME chunk's 5 bytes take a pad.
  EXPECT_EQ(p.audio[0], (ByteRange{ssnd_at + 8, ssnd.size()}));
}

TEST(RiffRead, Id3ChunkInEitherSpellingAndFormat) {
  const Bytes tag = id3_tag({{"TIT2", "Tagged"}});
  const std::vector<std::pair<Bytes, std::string_view>> files = {
      {wav(fmt_chunk() + wchunk("data", audio_bytes(10)) + wchunk("ID3 ", tag)), "wav"},
      {wav(fmt_chunk() + wchunk("id3 ", tag) + wchunk("data", audio_bytes(10))), "wav"},
      {aiff(achunk("SSND", Bytes(8, '\0')) + achunk("id3 ", tag)), "aiff"},
      {aiff(achunk("ID3 ", tag) + achunk("SSND", Bytes(8, '\0'))), "aiff"},
  };
  // The tag counts before as well as after the audio, in capitals or small letters. The AIFF files
  // have no COMM chunk and still read.
  for (const auto& [file, format] : files) EXPECT_EQ(read_ok(file, format).tags.title, "Tagged") << format;
  // A chunk holding no ID3 tag, or only part of one, is not taken for one.
  EXPECT_EQ(read_ok(wav(fmt_chunk() + wchunk("id3 ", "ID3") + wchunk("data", "")), "wav").tags.title, "");
}

TEST(RiffRead, LargeWavReadsOnlyItsHeaders) {
  test::TempDir dir;
  const auto path = dir / "large.wav";
  const std::uint32_t audio_size = 100u << 20;
  {
    std::ofstream out(path, std::ios::binary);
    // The RIFF size is 40 more than the file holds after it, which must not stop the read.
    const Bytes head = "RIFF" + le32(audio_size + 100) + "WAVE" + fmt_chunk() + "data" + le32(audio_size);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
  }
  // The audio is a hole in the file: nothing to write, and nothing a reader should touch.
  const std::uint64_t audio_start = std::filesystem::file_size(path);
  // Growing the file leaves 100 MiB of zeros unwritten. The stream above has to be closed first,
  // or its header bytes might not yet be counted in audio_start.
  std::filesystem::resize_file(path, audio_start + audio_size);
  {
    // Appending puts the tags behind the hole, so the title is only found by a walk that jumps
    // over the audio.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    const Bytes tail = info_list(info_item("INAM", "Big"));
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  }
  auto song = open_for_read(path);
  ASSERT_TRUE(song.ok());
  // Taken after opening, so the difference covers read_tags alone.
  const std::uint64_t before = read_at_byte_count();
  auto parsed = read_tags(song->file, song->size, "wav");
  const std::uint64_t touched = read_at_byte_count() - before;
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(parsed->tags.title, "Big");
  EXPECT_EQ(parsed->audio[0], (ByteRange{audio_start, audio_size}));
  // Less than 4 KiB of more than 100 MiB, which only holds while the audio is skipped by its size
  // and not read through.
  EXPECT_LT(touched, 4096u);
}

TEST(RiffRead, InfoIdTable) {
  EXPECT_EQ(riff_info_field("IPRT"), "trackNo");
  EXPECT_EQ(riff_info_field("ICRD"), "year");
  // An id without a field gives nothing, and so does a known one in small letters: the lookup
  // heeds case.
  EXPECT_FALSE(riff_info_field("ICMT").has_value());
  EXPECT_FALSE(riff_info_field("inam").has_value());
}

}  // namespace
}  // namespace zavrin
