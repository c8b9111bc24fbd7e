// FLAC reading from hand-built files: Vorbis comment rules, pictures, an ID3
// prefix, STREAMINFO durations, and files whose metadata cannot be trusted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tags/flac/vorbis.h"
#include "read_fixture.h"
#include "tags/read.h"
#include "tags/util/io.h"

namespace zavrin {
namespace {

using Bytes = std::string;

// The cast to char keeps the low eight bits of each shifted value, so no masking is needed. FLAC
// picture fields and ID3v2.3 frame sizes use this order, while lengths inside a Vorbis comment
// block use le32; swapping them turns a length of 4 into 0x04000000.
Bytes be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
Bytes le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// Puts the four-byte header before the body: the last-block flag in the top bit, the type in the
// other seven, then a 24-bit length. UINT32_MAX stands for "use the body's real size"; another
// `claimed` value makes the header lie about it, as 1 << 20 does by writing 10 00 00 in hex.
Bytes block(std::uint8_t type, const Bytes& body, bool last, std::uint32_t claimed = UINT32_MAX) {
  const std::uint32_t n = claimed == UINT32_MAX ? static_cast<std::uint32_t>(body.size()) : claimed;
  Bytes out;
  out += static_cast<char>((last ? 0x80 : 0) | type);
  out += static_cast<char>(n >> 16);
  out += static_cast<char>(n >> 8);
  out += static_cast<char>(n);
  return out + body;
}

// Fills in just the rate, channels and sample count of the 34-byte block; the rest stays zero. The
// rate is 20 bits wide and straddles three bytes: 44100 is 0xAC44, so bytes 10 to 12 become 0A, C4
// and 42, the last sharing its low half with the channel bits.
Bytes streaminfo(std::uint32_t rate, std::uint64_t samples) {
  Bytes b(34, '\0');
  b[10] = static_cast<char>(rate >> 12);
  b[11] = static_cast<char>(rate >> 4);
  b[12] = static_cast<char>(((rate & 0x0F) << 4) | (1 << 1));  // 2 channels - 1, bits
  b[13] = static_cast<char>((samples >> 32) & 0x0F);
  // The sample count is 36 bits wide, so its top four bits sit in the low half of this byte.
  b[14] = static_cast<char>(samples >> 24);
  b[15] = static_cast<char>(samples >> 16);
  b[16] = static_cast<char>(samples >> 8);
  b[17] = static_cast<char>(samples);
  return b;
}

// Lengths and the comment count are little-endian here, unlike the rest of FLAC. Comments go in
// exactly as given, so a test can pass ones without "=" or with invalid UTF-8.
Bytes vorbis(const std::vector<std::string>& comments, const std::string& vendor = "test vendor") {
  Bytes b = le32(static_cast<std::uint32_t>(vendor.size())) + vendor + le32(static_cast<std::uint32_t>(comments.size()));
  for (const std::string& c : comments) b += le32(static_cast<std::uint32_t>(c.size())) + c;
  return b;
}

// The fields follow the FLAC picture block's order: type, MIME type, description, width, height,
// colour depth, palette size, data. Each text and the data carry their own length, so `data` may
// be empty or hold zero bytes.
Bytes picture(std::uint32_t type, const std::string& mime, const Bytes& data) {
  return be32(type) + be32(static_cast<std::uint32_t>(mime.size())) + mime + be32(4) + "desc" + be32(1) + be32(1) +
         be32(24) + be32(0) + be32(static_cast<std::uint32_t>(data.size())) + data;
}

// An ID3v2.3 tag of Latin-1 text frames and optional APIC frames.
Bytes id3_tag(const std::vector<std::pair<std::string, std::string>>& frames) {
  Bytes body;
  for (const auto& [id, value] : frames) {
    // Text frames need a leading encoding byte, 0 for Latin-1. An APIC value comes from apic_body,
    // which has already written its own.
    const Bytes content = id == "APIC" ? value : Bytes(1, '\0') + value;
    // Version 2.3 frame sizes are plain 32-bit numbers, unlike the tag size below; the two zero
    // bytes are the frame's flags.
    body += id + be32(static_cast<std::uint32_t>(content.size())) + Bytes(2, '\0') + content;
  }
  const std::uint32_t n = static_cast<std::uint32_t>(body.size());
  Bytes head = "ID3";
  // Version 3, revision 0, no flags. They are appended as single characters because a zero byte in
  // a string literal would end it early.
  head += '\x03';
  head += '\0';
  head += '\0';
  // The tag size is syncsafe, seven bits to a byte, and leaves out this ten-byte header: a body of
  // 200 bytes is written as 0, 0, 1, 0x48.
  head += static_cast<char>((n >> 21) & 0x7F);
  head += static_cast<char>((n >> 14) & 0x7F);
  head += static_cast<char>((n >> 7) & 0x7F);
  head += static_cast<char>(n & 0x7F);
  return head + body;
}

// The zero bytes are, in order, the Latin-1 encoding, the end of the MIME type and the end of an
// empty description. They are built with Bytes(1, '\0') because adding the literal "\0" would
// append nothing.
Bytes apic_body(std::uint8_t type, const Bytes& data) {
  return Bytes(1, '\0') + "image/jpeg" + Bytes(1, '\0') + static_cast<char>(type) + Bytes(1, '\0') + data;
}

const Bytes kAudio = "\xFF\xF8\x69\x08 fake audio frames";

// A plain FLAC: STREAMINFO, the given blocks, the last one flagged, audio.
Bytes flac(const std::vector<std::pair<std::uint8_t, Bytes>>& blocks, const Bytes& prefix = {}) {
  // 441000 samples at 44100 Hz make exactly 10 seconds, which the duration test relies on. With no
  // further blocks, STREAMINFO itself must carry the last-block flag.
  Bytes out = prefix + "fLaC" + block(0, streaminfo(44100, 441000), blocks.empty());
  for (std::size_t i = 0; i < blocks.size(); ++i) out += block(blocks[i].first, blocks[i].second, i + 1 == blocks.size());
  return out + kAudio;
}

// Hands back the result with its error, for the tests of refused files; the others go through
// read_ok.
Result<ParsedFile, IoError> read_bytes(const Bytes& bytes) { return test::read_string_bytes(bytes, "flac"); }

ParsedFile read_ok(const Bytes& bytes) { return test::read_string_ok(bytes, "flac"); }

// The reference points into `parsed`, so keep the parsed file in a variable when the layout is
// used beyond one expression. std::get throws if the layout is of another format.
const FlacLayout& layout_of(const ParsedFile& parsed) { return std::get<FlacLayout>(parsed.layout.variant); }

TEST(FlacRead, CommentRules) {
  struct Case {
    std::vector<std::string> comments;
    std::string field;
    std::string want;
  };
  // The year is not joined like the other texts: 1999 and 2001 give 1999, and a full date is cut
  // to its year. Blank values add nothing to a join, so no stray comma appears.
  const std::vector<Case> cases = {
      // A field given several times shows every value, joined as the ID3 reader joins
      // the values of one frame; a value given twice shows once.
      {{"title=A", "TITLE=B"}, "title", "A, B"},
      {{"COMPOSER=A", "SONGWRITER=B", "COMPOSER= "}, "writers", "A, B"},
      {{"COMPOSER=A", "SONGWRITER=A"}, "writers", "A"},
      {{"ALBUMARTIST=Various", "ALBUM ARTIST=Various"}, "albumArtist", "Various"},
      {{"COMPOSER=", "COMPOSER=B"}, "writers", "B"},
      {{"PRODUCER=P1", "producer=P2"}, "producers", "P1, P2"},
      {{"DATE=2021-03-04"}, "year", "2021"},
      {{"YEAR=1999", "DATE=2001"}, "year", "1999"},
      {{"ALBUM ARTIST=Various"}, "albumArtist", "Various"},
      {{"ORGANIZATION=Org", "LABEL=Lab"}, "label", "Org, Lab"},
      {{"BARCODE=0123"}, "upc", "0123"},
      {{"ISRC= USRC17607839 "}, "isrc", "USRC17607839"},
      {{"FEATURING=Guest"}, "feat", "Guest"},
      {{"COPYRIGHT=2024 Label"}, "copyright", "2024 Label"},
      {{"GENRE=Pop", "genre=Rock"}, "genre", "Pop, Rock"},
      {{"ARTIST=", "ARTIST=B"}, "artist", "B"},
      {{"ARTIST=A", "artist=B", "ARTIST=A"}, "artist", "A, B"},
      {{"t\xC4\xB1tle=Dotless"}, "title", "Dotless"},  // names compare in full Unicode upper case
  };
  for (const Case& c : cases) {
    const ParsedFile p = read_ok(flac({{4, vorbis(c.comments)}}));
    const TagSet& t = p.tags;
    // A field name not listed here falls through to the genre, so a new case for another field
    // needs its own branch.
    const std::string got = c.field == "title"       ? t.title
                            : c.field == "artist"    ? t.artist
                            : c.field == "writers"   ? t.writers
                            : c.field == "producers" ? t.producers
                            : c.field == "year"      ? t.year
                            : c.field == "albumArtist" ? t.albumArtist
                            : c.field == "label"     ? t.label
                            : c.field == "upc"       ? t.upc
                            : c.field == "isrc"      ? t.isrc
                            : c.field == "feat"      ? t.feat
                            : c.field == "copyright" ? t.copyright
                                                     : t.genre;
    EXPECT_EQ(got, c.want) << c.comments.front();
  }
}

TEST(FlacRead, NumbersAndTotals) {
  struct Case {
    std::vector<std::string> comments;
    std::uint32_t no, total, disc, disc_total;
  };
  // A total in a comment of its own beats the one after the slash, unless it is empty: 3/12 with
  // an empty TRACKTOTAL keeps 12. Text that is no valid number gives 0. The long disc number is 10
  // × 2^64 + 10, so arithmetic wrapping at 64 bits would show up as 10.
  const std::vector<Case> cases = {
      {{"TRACKNUMBER=3/12"}, 3, 12, 0, 0},
      {{"TRACKNUMBER=3", "TRACKNUMBER=4"}, 3, 0, 0, 0},  // numbers take their first comment
      {{"TRACKNUMBER=3/12", "TRACKTOTAL=10"}, 3, 10, 0, 0},
      {{"TRACKNUMBER=3/12", "TRACKTOTAL="}, 3, 12, 0, 0},
      {{"TRACKNUMBER=3", "TOTALTRACKS=9"}, 3, 9, 0, 0},
      {{"TRACKNUMBER=-4/x"}, 0, 0, 0, 0},
      {{"DISCNUMBER=2/3"}, 0, 0, 2, 3},
      {{"DISCNUMBER=1", "TOTALDISCS=2"}, 0, 0, 1, 2},
      // Above 2^31 the number stays as it is; above 2^32 − 1 it is clamped, never wrapped.
      {{"TRACKNUMBER=3000000000/99999999999"}, 3000000000u, 4294967295u, 0, 0},
      {{"DISCNUMBER=184467440737095516170"}, 0, 0, 4294967295u, 0},
  };
  for (const Case& c : cases) {
    const ParsedFile p = read_ok(flac({{4, vorbis(c.comments)}}));
    EXPECT_EQ(p.tags.trackNo, c.no) << c.comments.front();
    EXPECT_EQ(p.tags.trackTotal, c.total) << c.comments.front();
    EXPECT_EQ(p.tags.discNo, c.disc) << c.comments.front();
    EXPECT_EQ(p.tags.discTotal, c.disc_total) << c.comments.front();
  }
}

TEST(FlacRead, ExplicitFlag) {
  // Names and values match in either case. ITUNESADVISORY does map to the explicit field, as the
  // key table test shows, so it is the value 2 that gives false here.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"EXPLICIT=Yes", true}, {"explicit=1", true},         {"EXPLICIT=true", true},
      {"EXPLICIT=Explicit", true}, {"ITUNESADVISORY=2", false}, {"EXPLICIT=no", false},
  };
  for (const auto& [comment, want] : cases) {
    EXPECT_EQ(read_ok(flac({{4, vorbis({comment})}})).tags.explicit_, want) << comment;
  }
}

TEST(FlacRead, CommentsKeptAsStoredForTheWriter) {
  // Every comment and the vendor text keep their exact bytes, UTF-8 or not; those
  // without "=" or without a name are kept too, but are no tags.
  const ParsedFile p = read_ok(
      flac({{4, vorbis({"NOEQUALSIGN", "=value", "Custom= keep me ", "TITLE=\xFFX", "COMMENT=Caf\xE9"}, "vend\xE9r")}}));
  const FlacLayout& layout = layout_of(p);
  // The size is asserted, not just expected, because the indexing below would run past a shorter
  // list.
  ASSERT_EQ(layout.comments.size(), 5u);
  // The three parts are the stored bytes, the name and the decoded value. Without a usable name
  // the last two stay empty and the stored bytes alone carry the comment.
  EXPECT_EQ(layout.comments[0], (VorbisComment{"NOEQUALSIGN", "", ""}));
  EXPECT_EQ(layout.comments[1], (VorbisComment{"=value", "", ""}));
  // The spaces around the value survive in the layout, whereas the ISRC case above shows them
  // trimmed from the tag.
  EXPECT_EQ(layout.comments[2], (VorbisComment{"Custom= keep me ", "Custom", " keep me "}));
  EXPECT_EQ(layout.comments[3], (VorbisComment{"TITLE=\xFFX", "TITLE", "\xEF\xBF\xBDX"}));  // invalid UTF-8 replaced
  EXPECT_EQ(layout.comments[4].stored, "COMMENT=Caf\xE9");
  EXPECT_EQ(layout.vendor, "vend\xE9r");
  EXPECT_EQ(p.tags.title, "\xEF\xBF\xBDX");
  EXPECT_EQ(p.tags.artist, "");
}

TEST(FlacRead, WithoutCommentsTheVendorIsTheProductName) {
  // STREAMINFO is the sole block here, so there is no vendor text in the file to take over.
  const ParsedFile p = read_ok(flac({}));
  EXPECT_EQ(layout_of(p).vendor, "Zavrin");
  EXPECT_TRUE(layout_of(p).comments.empty());
}

TEST(FlacRead, PictureChoiceAndMime) {
  // The front cover, type 3, wins although the back cover, type 4, comes first in the file. Its
  // MIME type is lower-cased on the way.
  const ParsedFile p = read_ok(flac({{6, picture(4, "image/jpeg", "back")}, {6, picture(3, "IMAGE/PNG", "front")}}));
  ASSERT_TRUE(p.tags.cover.has_value());
  EXPECT_EQ(std::string(p.tags.cover->data.begin(), p.tags.cover->data.end()), "front");
  EXPECT_EQ(p.tags.cover->mime, "image/png");
  // Choosing a cover drops nothing: both pictures stay in the layout, in file order.
  ASSERT_EQ(layout_of(p).pictures.size(), 2u);
  EXPECT_EQ(layout_of(p).pictures[0].picture_type, 4u);

  // With no front cover, a picture of another type is taken, and "image/jpg" becomes the standard
  // "image/jpeg".
  const ParsedFile only = read_ok(flac({{6, picture(0, "image/jpg", "other")}}));
  ASSERT_TRUE(only.tags.cover.has_value());
  EXPECT_EQ(only.tags.cover->mime, "image/jpeg");
  EXPECT_EQ(std::string(only.tags.cover->data.begin(), only.tags.cover->data.end()), "other");

  // A picture without bytes is no cover: the next one is, or there is none.
  const ParsedFile empty_front = read_ok(flac({{6, picture(3, "image/png", "")}, {6, picture(0, "image/png", "o")}}));
  ASSERT_TRUE(empty_front.tags.cover.has_value());
  EXPECT_EQ(std::string(empty_front.tags.cover->data.begin(), empty_front.tags.cover->data.end()), "o");
  EXPECT_FALSE(read_ok(flac({{6, picture(3, "image/png", "")}})).tags.cover.has_value());
}

TEST(FlacRead, Id3PrefixCompletesButNeverOverrides) {
  // "(17)" is a reference into the ID3 genre list, where 17 is Rock, so the genre must be resolved
  // and not copied.
  const Bytes prefix = id3_tag({{"TPE1", "Id3 Artist"},
                                {"TIT2", "Id3 Title"},
                                {"TRCK", "5/9"},
                                {"TCON", "(17)"},
                                {"APIC", apic_body(3, "id3 cover")}});
  const ParsedFile p = read_ok(flac({{4, vorbis({"ARTIST=", "TRACKTOTAL=11"})}, {6, picture(3, "image/png", "flac cover")}}, prefix));
  EXPECT_EQ(p.tags.artist, "");  // an empty comment still hides the ID3 artist
  EXPECT_EQ(p.tags.title, "Id3 Title");
  EXPECT_EQ(p.tags.trackNo, 5u);
  // The totals are settled apart from the numbers: 5 comes from the ID3 "5/9", while 11 from the
  // FLAC comment replaces its 9.
  EXPECT_EQ(p.tags.trackTotal, 11u);
  EXPECT_EQ(p.tags.genre, "Rock");
  ASSERT_TRUE(p.tags.cover.has_value());
  // The cover goes the other way from the texts: with a front cover in both places, the one in the
  // ID3 tag is expected.
  EXPECT_EQ(std::string(p.tags.cover->data.begin(), p.tags.cover->data.end()), "id3 cover");
  // The stream (and its block offsets) start after the ID3 tag, which the layout
  // keeps for the writer.
  EXPECT_EQ(layout_of(p).blocks.front().offset, prefix.size() + 4);
  // The length covers the whole tag, its ten-byte header included.
  EXPECT_EQ(layout_of(p).id3_length, prefix.size());
  EXPECT_EQ(layout_of(p).id3_frames.size(), 5u);
}

TEST(FlacRead, Id3v24PrefixWithFooter) {
  Bytes tag = id3_tag({{"TIT2", "Footer"}});
  // Changing the version alone is enough: 2.4 frame sizes are syncsafe, but this frame's 7 bytes
  // are written the same in both versions.
  tag[3] = '\x04';
  tag[5] = '\x10';  // footer present: 10 more bytes after the tag
  // The footer repeats the header's version, flags and size after a reversed marker. The size does
  // not count the footer, so a reader going by the size alone would look for "fLaC" ten bytes too
  // early.
  Bytes footer = "3DI" + tag.substr(3, 7);
  const ParsedFile p = read_ok(flac({{4, vorbis({"ALBUM=A"})}}, tag + footer));
  EXPECT_EQ(p.tags.title, "Footer");
  // Offsets count from the start of the file to a block's header; the 4 is the "fLaC" marker.
  EXPECT_EQ(layout_of(p).blocks.front().offset, tag.size() + footer.size() + 4);
}

TEST(FlacRead, DurationAndAudioRange) {
  const Bytes file = flac({{1, Bytes(100, '\0')}});
  const ParsedFile p = read_ok(file);
  EXPECT_DOUBLE_EQ(p.duration, 10.0);
  ASSERT_EQ(p.audio.size(), 1u);
  // The audio range runs from the end of the last block to the end of the file.
  EXPECT_EQ(p.audio[0], (ByteRange{file.size() - kAudio.size(), kAudio.size()}));
  ASSERT_EQ(layout_of(p).blocks.size(), 2u);
  EXPECT_EQ(layout_of(p).blocks[1].block_type, 1);
  // The length is that of the body, without the four header bytes.
  EXPECT_EQ(layout_of(p).blocks[1].length, 100u);

  // A sample rate of 0 must give a duration of 0 rather than a division by zero.
  const Bytes no_rate = "fLaC" + block(0, streaminfo(0, 1000), true) + kAudio;
  EXPECT_EQ(read_ok(no_rate).duration, 0.0);
}

TEST(FlacRead, RefusedFiles) {
  const Bytes body = vorbis({"TITLE=x"});
  struct Case {
    const char* what;
    Bytes file;
    std::string message;
  };
  // Two messages are told apart: blocks that run out of file before the last one is complete mean
  // a header cut short, while an invalid block type or a body too short for its fixed fields means
  // damage. In "comment count missing" the vendor text "abc" fills the block, leaving no bytes for
  // the count.
  const std::vector<Case> cases = {
      {"no marker", "RIFF" + Bytes(40, '\0'), "not a FLAC file"},
      {"marker after an ID3 tag of version 5", "ID3\x05" + Bytes(6, '\0') + "fLaC", "not a FLAC file"},
      {"no last-block flag", "fLaC" + block(0, streaminfo(44100, 10), false), "this FLAC file’s header is cut short"},
      // The block claims 1 MB in a file of a few bytes: refused, never an audio
      // range that starts past the end of the file.
      {"block past the end", "fLaC" + block(0, streaminfo(44100, 10), false) + block(4, body, true, 1u << 20),
       "this FLAC file’s header is cut short"},
      {"block type 127", "fLaC" + block(0, streaminfo(44100, 10), false) + block(127, "xxxx", true) + kAudio,
       "this file is cut short or damaged"},
      {"comment count missing", "fLaC" + block(4, le32(3) + "abc", true) + kAudio, "this file is cut short or damaged"},
      {"picture without its data length", "fLaC" + block(6, be32(3) + be32(9) + "image/png", true) + kAudio,
       "this file is cut short or damaged"},
  };
  for (const Case& c : cases) {
    auto parsed = read_bytes(c.file);
    // Asserted so that error() is not asked of a file that was read after all.
    ASSERT_FALSE(parsed.ok()) << c.what;
    EXPECT_EQ(parsed.error().message, c.message) << c.what;
  }
}

TEST(FlacRead, BlockEndingExactlyAtTheFileEndHasEmptyAudio) {
  const Bytes file = "fLaC" + block(0, streaminfo(44100, 10), true);
  const ParsedFile p = read_ok(file);
  // The range is present but empty, starting at the end of the file, so a missing audio part is no
  // error by itself.
  EXPECT_EQ(p.audio[0], (ByteRange{file.size(), 0}));
}

TEST(FlacRead, TextsThatRunPastTheirBlockAreCutQuietly) {
  // A comment claims 100 bytes but only 5 remain; the count claims 9 comments.
  const Bytes body = le32(0) + le32(9) + le32(100) + "TITLE";
  // The list ends where the bytes do, with one comment instead of nine. Compare the missing count
  // above, which is refused: a text that is cut short is tolerated, a missing number is not.
  const ParsedFile p = read_ok("fLaC" + block(4, body, true) + kAudio);
  EXPECT_EQ(layout_of(p).comments, (std::vector<VorbisComment>{{"TITLE", "", ""}}));  // no "=": no tag
  EXPECT_EQ(p.tags.title, "");
  // The cut text still has its "=", so what is left of the value becomes the title.
  const Bytes body2 = le32(0) + le32(9) + le32(100) + "TITLE=Cut";
  EXPECT_EQ(read_ok("fLaC" + block(4, body2, true) + kAudio).tags.title, "Cut");
}

TEST(FlacRead, VorbisKeyTable) {
  // The table maps an upper-case comment name to a field name, and several names may share a
  // field; a name without a field gives an empty optional.
  EXPECT_EQ(vorbis_key_field("TOTALDISCS"), "discTotal");
  EXPECT_EQ(vorbis_key_field("ITUNESADVISORY"), "explicit");
  EXPECT_EQ(vorbis_key_field("SONGWRITER"), "writers");
  EXPECT_FALSE(vorbis_key_field("title").has_value());  // callers upper-case first
  EXPECT_FALSE(vorbis_key_field("COMMENT").has_value());
  EXPECT_FALSE(vorbis_key_field("METADATA_BLOCK_PICTURE").has_value());
}

}  // namespace
}  // namespace zavrin
