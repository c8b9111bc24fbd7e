// Write plans of WAV, AIFF, FLAC and M4A: what the new file holds, piece by piece,
// read from files built byte by byte and written through write_pieces.
#include <gtest/gtest.h>

#include <algorithm>

#include "save_fixtures.h"
#include "tags/flac/plan.h"
#include "tags/mp3/plan.h"
#include "tags/mp4/atoms.h"
#include "tags/mp4/plan.h"
#include "tags/read.h"
#include "tags/riff/plan.h"
#include "tags/save/pieces.h"
#include "tags/util/io.h"

namespace zavrin {
namespace {

using namespace save_test;
namespace fs = std::filesystem;

// Keeps the open source file next to its parse, because a plan holds ranges of the original as
// well as new bytes, and write_pieces copies those ranges out of song.file when the plan is run.
struct Opened {
  OpenSong song;
  ParsedFile parsed;
};

// Opens and parses in the order a save needs, with the format taken from the path, so the
// extension a test picks decides which reader runs. The checks are EXPECT because ASSERT can be
// used only in functions that return void.
Opened open_parsed(const fs::path& p) {
  auto f = open_for_read(p);
  EXPECT_TRUE(f.ok());
  auto parsed = read_tags(f->file, f->size, *format_of_path(p));
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().message);
  return Opened{std::move(f.value()), std::move(parsed.value())};
}

// Runs the plan into a new file and returns its bytes.
Bytes written(const Opened& o, const WritePlan& plan, const fs::path& out) {
  // write_pieces refuses a path that exists, so a test that writes more than once needs a new
  // name, a new TempDir or a remove in between.
  auto w = write_pieces(o.song.file, o.song.size, plan, out);
  EXPECT_TRUE(w.ok()) << (w.ok() ? "" : w.error().message);
  return read_file(out);
}

// Top-level chunk ids of a RIFF/FORM file.
std::vector<std::string> chunk_ids(const Bytes& f) {
  std::vector<std::string> ids;
  // The first chunk starts after the 12-byte container head: 4 bytes of id, 4 of size and 4 of
  // form type.
  std::size_t pos = 12;
  while (pos + 8 <= f.size()) {
    ids.emplace_back(f.begin() + static_cast<std::ptrdiff_t>(pos), f.begin() + static_cast<std::ptrdiff_t>(pos + 4));
    // The container's id gives the byte order of the chunk sizes: RIFF stores them little-endian,
    // FORM big-endian.
    bool le = std::string(f.begin(), f.begin() + 4) == "RIFF";
    const std::uint8_t* p = f.data() + pos + 4;
    std::uint32_t n = le ? load_u32_le(p) : load_u32_be(p);
    // The stored size leaves out the pad byte that follows odd data, so it is added here. A chunk
    // of 1001 bytes moves pos by 8 + 1001 + 1 = 1010; without the pad, the next id would be read
    // one byte early.
    pos += 8 + n + (n & 1);
  }
  return ids;
}

// Builds one item as id, little-endian size, value and pad. The size counts the value without its
// pad byte: "Old" stores size 3 and takes 4 + 4 + 3 + 1 = 12 bytes. The callers add a closing zero
// themselves where they want one, and it counts in the size.
Bytes info_item(std::string_view id, std::string_view value) {
  Bytes b;
  put(b, id);
  u32le(b, static_cast<std::uint32_t>(value.size()));
  put(b, value);
  if (value.size() & 1) b.push_back(0);
  return b;
}

// Covers the merge of old and new INFO items together with the new chunk order. The source has two
// LIST chunks of different kinds and its id3 chunk after the audio, so the plan must tell the
// lists apart and move the tag in front of data.
TEST(PlanRiff, WavInfoMergeAndChunkPlacement) {
  TempDir dir;
  Bytes info{'I', 'N', 'F', 'O'};
  put(info, info_item("ISFT", "Lavf"));
  put(info, info_item("INAM", "Old"));
  // An old track number under another id. With trackNo set to 7 the result holds ITRK and no IPRT,
  // so the two can't disagree.
  put(info, info_item("IPRT", "9"));
  Bytes adtl{'a', 'd', 't', 'l'};
  put(adtl, info_item("labl", "xyz"));
  Bytes audio = noise(1001);  // odd: the data chunk has a pad byte
  Bytes old_id3 = chunk("id3 ", id3v23({}), true);
  Bytes file = riff("RIFF", "WAVE",
                    {chunk("fmt ", wav_fmt(), true), chunk("LIST", info, true), chunk("LIST", adtl, true),
                     chunk("data", audio, true), old_id3},
                    true);
  write_file(dir / "a.wav", file);
  auto o = open_parsed(dir / "a.wav");
  TagSet t;
  t.title = "Song";
  t.trackNo = 7;
  t.copyright = "2024 Label";
  auto plan = plan_riff_aiff(o.parsed, t, o.song.file, o.song.size);
  ASSERT_TRUE(plan.ok()) << plan.error();
  Bytes out = written(o, plan.value(), dir / "out.wav");
  // The adtl list keeps its place, the rebuilt INFO list comes after it, and the tag moves ahead
  // of data, which ends the file.
  EXPECT_EQ(chunk_ids(out), (std::vector<std::string>{"fmt ", "LIST", "LIST", "id3 ", "data"}));
  EXPECT_EQ(load_u32_le(out.data() + 4), out.size() - 8);  // container size recomputed
  // The other kind of LIST is carried over as it was, the INFO list rebuilt.
  Bytes want_info{'I', 'N', 'F', 'O'};
  // A kept item stays as stored: "Lavf" has no closing zero and gets none, while the items written
  // anew below end with one.
  put(want_info, info_item("ISFT", "Lavf"));
  // The explicit length 5 is needed: built from the bare literal, the string would stop before its
  // zero byte.
  put(want_info, info_item("INAM", std::string("Song\0", 5)));
  put(want_info, info_item("ITRK", std::string("7\0", 2)));
  put(want_info, info_item("ICOP", std::string("\u2117 2024 Label\0", 15)));
  Bytes want = cat({chunk("fmt ", wav_fmt(), true), chunk("LIST", adtl, true), chunk("LIST", want_info, true)});
  // Compares from offset 12, past the container head, and only as far as the rebuilt INFO list;
  // the id3 chunk that follows isn't compared byte by byte.
  EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin() + 12));
  // INAM 'Song' is 4 bytes and a zero, size 5, then a pad byte.
  Bytes inam = info_item("INAM", std::string("Song\0", 5));
  EXPECT_EQ(inam.size(), 14u);
  EXPECT_EQ(inam.back(), 0);
  // The audio chunk with its pad byte ends the file.
  Bytes tail = chunk("data", audio, true);
  // Walks both buffers backwards from their ends, so it passes only if nothing follows the audio
  // chunk and its pad byte.
  EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), out.rbegin()));
}

// With no field set there is no item for an INFO list, so no LIST appears, yet the id3 chunk is
// still written ahead of data.
TEST(PlanRiff, EmptyTagsStillWriteTheTagChunkAndNoList) {
  TempDir dir;
  write_file(dir / "a.wav", simple_wav(noise(100)));
  auto o = open_parsed(dir / "a.wav");
  auto plan = plan_riff_aiff(o.parsed, TagSet{}, o.song.file, o.song.size);
  ASSERT_TRUE(plan.ok());
  Bytes out = written(o, plan.value(), dir / "o.wav");
  EXPECT_EQ(chunk_ids(out), (std::vector<std::string>{"fmt ", "id3 ", "data"}));
}

TEST(PlanRiff, MissingPadByteOfTheLastChunkIsAdded) {
  TempDir dir;
  Bytes file = simple_wav(noise(100), {});
  // Three data bytes make an odd chunk: 8 + 3 + 1 = 12 bytes with its pad, 11 once the last byte
  // is dropped. Copying it as found would leave the new file with an odd length.
  Bytes extra = chunk("junk", Bytes{1, 2, 3}, true);
  extra.pop_back();  // the file ends without the pad byte
  put(file, extra);
  write_file(dir / "a.wav", file);
  auto o = open_parsed(dir / "a.wav");
  auto plan = plan_riff_aiff(o.parsed, TagSet{}, o.song.file, o.song.size);
  ASSERT_TRUE(plan.ok());
  Bytes out = written(o, plan.value(), dir / "o.wav");
  EXPECT_EQ(out.size() % 2, 0u);
  EXPECT_EQ(out.back(), 0);
  // The container size must count the added pad byte too, or it would be one less than what
  // follows the first 8 bytes.
  EXPECT_EQ(load_u32_le(out.data() + 4), out.size() - 8);
}

// The source has its tag before the sound and a NAME and an AUTH after COMM. The result must put
// the tag right after SSND, write NAME and AUTH anew, and leave the unrelated ANNO at the end.
TEST(PlanRiff, AiffNameAuthAndTagAfterSound) {
  struct Case {
    const char* title;
    std::vector<std::string> want_ids;
  } cases[] = {{"New", {"COMM", "NAME", "AUTH", "SSND", "ID3 ", "ANNO"}},
               {"", {"COMM", "AUTH", "SSND", "ID3 ", "ANNO"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    // SSND data opens with two 32-bit fields, offset and block size, both zero here; the samples
    // start after these 8 bytes.
    Bytes ssnd(8, 0);
    put(ssnd, noise(64));
    Bytes file = riff("FORM", "AIFC",
                      {chunk("COMM", aiff_comm(), false), chunk("ID3 ", id3v23({}), false),
                       chunk("NAME", Bytes{'O', 'l', 'd'}, false), chunk("AUTH", Bytes{'O'}, false),
                       chunk("SSND", ssnd, false), chunk("ANNO", Bytes{'x'}, false)},
                      false);
    write_file(dir / "a.aifc", file);
    auto o = open_parsed(dir / "a.aifc");
    TagSet t;
    t.title = c.title;
    // The first letter has no Latin-1 code and the second does, so the pair shows both outcomes of
    // the conversion for AUTH.
    t.artist = "\u017d\u00e9";
    auto plan = plan_riff_aiff(o.parsed, t, o.song.file, o.song.size);
    ASSERT_TRUE(plan.ok()) << plan.error();
    Bytes out = written(o, plan.value(), dir / "o.aifc");
    // The form type must stay AIFC: rewriting it as AIFF would make a reader take the sound for
    // plain, uncompressed AIFF.
    EXPECT_EQ(std::string(out.begin() + 8, out.begin() + 12), "AIFC");
    EXPECT_EQ(chunk_ids(out), c.want_ids);
    EXPECT_EQ(load_u32_be(out.data() + 4), out.size() - 8);
    // The letter outside Latin-1 becomes '?', the other one the single byte 0xE9. The two bytes
    // are even in number, so no pad follows.
    Bytes auth = chunk("AUTH", Bytes{'?', 0xE9}, false);
    EXPECT_NE(std::search(out.begin(), out.end(), auth.begin(), auth.end()), out.end());
  }
}

// The layout is filled in by hand rather than by read_tags, so the numbers can sit right at the
// limit of the 32-bit container size.
TEST(PlanRiff, ContainerOver4GBIsRefused) {
  // A layout whose chunks add up past 4 GB (the plan is never written).
  ParsedFile p;
  p.format = "wav";
  FileLayout::Riff r;
  r.form_type = "WAVE";
  // Each entry gives id, start, data size and size with the 8-byte header: 12 + 24 = 36 is where
  // data starts. Form type and chunks add up to 4 + 24 + 0xFFFFFFF8 = 0x100000014, which is
  // already past 32 bits before a tag is counted.
  r.chunks = {RiffChunk{"fmt ", 12, 16, 24}, RiffChunk{"data", 36, 0xFFFFFFF0ull, 0xFFFFFFF8ull}};
  p.layout.variant = r;
  p.audio = {ByteRange{44, 0xFFFFFFF0ull}};
  // The file behind it is sparse: its chunk headers are real, its audio takes no room.
  TempDir dir;
  // The container head and the fmt chunk take 36 bytes, so the data header put after them lands at
  // the start given in the layout, and the audio at 44.
  Bytes head = riff("RIFF", "WAVE", {chunk("fmt ", wav_fmt(), true)}, true);
  put(head, "data");
  u32le(head, 0xFFFFFFF0u);
  write_file(dir / "big.wav", head);
  // The length is the start of the data chunk, 36, plus its size with header, so the file ends
  // where the layout says it does.
  fs::resize_file(dir / "big.wav", 0xFFFFFFF8ull + 36);
  auto f = open_for_read(dir / "big.wav");
  ASSERT_TRUE(f.ok());
  auto plan = plan_riff_aiff(p, TagSet{}, f->file, f->size);
  ASSERT_FALSE(plan.ok());
  EXPECT_EQ(plan.error(), "the tags would make this file bigger than 4 GB");
}

// Metadata block (type, length, last flag) of a FLAC file.
struct Block {
  // The low 7 bits of the block header's first byte.
  int type;
  // The length of the body, without the 4-byte header.
  std::uint32_t length;
  bool last;
  // Lets a whole block be compared in one EXPECT_EQ.
  bool operator==(const Block&) const = default;
};
// Walks the metadata blocks from the one after the 4-byte "fLaC" mark up to the one with the last
// flag. pos has already moved past that block when the loop breaks, so audio_at receives the
// offset of the first audio byte.
std::vector<Block> flac_blocks(const Bytes& f, std::size_t* audio_at = nullptr) {
  std::vector<Block> out;
  std::size_t pos = 4;
  while (pos + 4 <= f.size()) {
    // The header packs the last flag in the top bit, the type in the next 7 bits and the length in
    // 24 bits. The mask 0xFFFFFF removes the flag and type from the 32-bit load: 0x84000010 gives
    // last, type 4, length 16.
    Block b{f[pos] & 0x7F, load_u32_be(f.data() + pos) & 0xFFFFFF, (f[pos] & 0x80) != 0};
    out.push_back(b);
    pos += 4 + b.length;
    if (b.last) break;
  }
  if (audio_at) *audio_at = pos;
  return out;
}

// The source has two padding blocks, one in the middle, plus two pictures and comments of several
// kinds, so a single plan shows what is kept, what is replaced and in which order the blocks come
// out.
TEST(PlanFlac, CommentsBlocksPicturesAndPadding) {
  TempDir dir;
  Bytes audio = noise(777);
  Bytes seek(18, 0xAA);
  // Of these comments ENCODER and the replay gain survive. The old title and ORGANIZATION give way
  // to TITLE and LABEL, COVERART goes because the cover changes, and EXPLICIT goes because the new
  // tags aren't marked explicit.
  write_file(dir / "a.flac",
             simple_flac(audio, {{3, seek},
                                 {4, vorbis_body("ref lib", {"ENCODER=x", "title=Old", "ORGANIZATION=Y",
                                                             "COVERART=abc", "Replaygain_Track_Gain=-1",
                                                             "EXPLICIT=yes"})},
                                 {1, Bytes(10, 0)},
                                 {6, picture_body(3, "image/jpeg", Bytes{1, 2})},
                                 {6, picture_body(4, "IMAGE/PNG", Bytes{3, 4})},
                                 {1, Bytes(20, 0)}}));
  auto o = open_parsed(dir / "a.flac");
  TagSet t;
  t.title = "New";
  t.label = "Z";
  t.trackTotal = 12;
  t.copyright = "2024 Label";
  t.cover = CoverArt{"image/png", Bytes{9, 9, 9}};
  auto plan = plan_flac(o.parsed, t);
  ASSERT_TRUE(plan.ok()) << plan.error();
  Bytes out = written(o, plan.value(), dir / "o.flac");
  std::size_t audio_at = 0;
  auto blocks = flac_blocks(out, &audio_at);
  std::vector<int> types;
  for (auto& b : blocks) types.push_back(b.type);
  // STREAMINFO stays first, and the two old padding blocks are replaced by a single new one at the
  // end.
  EXPECT_EQ(types, (std::vector<int>{0, 3, 4, 6, 6, 1}));
  EXPECT_EQ(blocks.back(), (Block{1, 8192, true}));
  // Exactly one block may carry the last flag. A copied block that kept an old flag would make a
  // reader take the following blocks for audio.
  EXPECT_EQ(std::count_if(blocks.begin(), blocks.end(), [](auto& b) { return b.last; }), 1);
  EXPECT_TRUE(std::equal(audio.begin(), audio.end(), out.begin() + static_cast<std::ptrdiff_t>(audio_at)));
  // Together with the comparison above, this shows that nothing stands after the audio.
  EXPECT_EQ(out.size(), audio_at + audio.size());
  // The seek table kept byte for byte right after STREAMINFO.
  EXPECT_TRUE(std::equal(seek.begin(), seek.end(), out.begin() + 4 + 4 + 34 + 4));
  // The comment block: vendor kept, kept comments first in their spelling, then the new ones.
  std::size_t vc = 4 + 4 + 34 + 4 + 18;
  Bytes want_vc = vorbis_body("ref lib", {"ENCODER=x", "Replaygain_Track_Gain=-1", "TITLE=New",
                                          "TRACKTOTAL=12", "LABEL=Z", "COPYRIGHT=\u2117 2024 Label"});
  EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(vc + 4),
                  out.begin() + static_cast<std::ptrdiff_t>(vc + 4 + want_vc.size())),
            want_vc);
  // The new front cover takes the old one's place; the back cover after it is kept
  // exactly as stored (its MIME text and description too).
  std::size_t front = vc + 4 + want_vc.size();
  // The builder returns the body without a block header, which is why the comparison starts at
  // front + 4.
  Bytes cover = build_flac_picture_block(3, "image/png", Bytes{9, 9, 9});
  EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(front + 4),
                  out.begin() + static_cast<std::ptrdiff_t>(front + 4 + cover.size())),
            cover);
  std::size_t pic = front + 4 + cover.size();
  Bytes back = picture_body(4, "IMAGE/PNG", Bytes{3, 4});
  EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(pic + 4),
                  out.begin() + static_cast<std::ptrdiff_t>(pic + 4 + back.size())),
            back);
  EXPECT_EQ(load_u32_be(cover.data() + 4), 9u);  // "image/png" counts 9 bytes
}

TEST(PlanFlac, NoCommentBlockGetsTheProductVendorAndHugeCoversAreRefused) {
  TempDir dir;
  write_file(dir / "a.flac", simple_flac(noise(10), {}));
  auto o = open_parsed(dir / "a.flac");
  auto plan = plan_flac(o.parsed, TagSet{});
  ASSERT_TRUE(plan.ok());
  Bytes out = written(o, plan.value(), dir / "o.flac");
  Bytes vendor = vorbis_body("Zavrin", {});
  // With no comment block in the source, a new one is put right after STREAMINFO, so its body
  // starts at 4 + 4 + 34 + 4 = 46.
  EXPECT_TRUE(std::equal(vendor.begin(), vendor.end(), out.begin() + 4 + 4 + 34 + 4));

  // A block length has 24 bits, at most 16777215. A picture body has eight 32-bit fields (32
  // bytes), the MIME text (10 for "image/jpeg") and the image, so the first size fills the block
  // to the last byte. The second is too big even before the fields are counted.
  for (std::size_t size : {std::size_t{16777215 - 32 - 10}, std::size_t{16777216}}) {
    TagSet t;
    t.cover = CoverArt{"image/jpeg", Bytes(size, 1)};
    auto p = plan_flac(o.parsed, t);
    EXPECT_EQ(p.ok(), size < 16777216) << size;
  }
}

// The comments and vendor of a written FLAC file, as their stored bytes.
std::pair<std::string, std::vector<std::string>> stored_comments(const ParsedFile& p) {
  const auto& layout = std::get<FlacLayout>(p.layout.variant);
  std::vector<std::string> out;
  // Takes the raw stored form rather than the parsed tags, so spelling, order and bytes that
  // aren't UTF-8 can be compared.
  for (const auto& c : layout.comments) out.push_back(c.stored);
  return {layout.vendor, out};
}

// Mixes comments whose values stay, comments whose values change and comments that aren't well
// formed, to show that a save rewrites just the fields that differ from what was read.
TEST(PlanFlac, CommentsOfUnchangedFieldsStayAsStored) {
  TempDir dir;
  write_file(dir / "a.flac",
             simple_flac(noise(300), {{4, vorbis_body("v\xE9ndor", {"ARTIST=A", "ARTIST=B", "JUSTTEXT", "=x",
                                                                   "COMMENT=Caf\xE9", "GENRE=House",
                                                                   "ITUNESADVISORY=2", "TRACKNUMBER=3/12",
                                                                   "DATE=2021-03-04", "COVERART=old"})}}));
  auto o = open_parsed(dir / "a.flac");
  // Two ARTIST comments read as one joined value. The plan must compare with this joined form, or
  // an untouched artist would be rewritten as a single comment.
  EXPECT_EQ(o.parsed.tags.artist, "A, B");
  TagSet t;
  t.artist = "A, B";  // as read: both comments stay
  t.genre = "Pop";    // changed: GENRE=House gives way
  t.year = "2021";    // as read: the whole date stays
  t.trackNo = 3;      // the total changes, so both numbers are written anew
  t.trackTotal = 10;
  auto plan = plan_flac(o.parsed, t);
  ASSERT_TRUE(plan.ok()) << plan.error();
  written(o, plan.value(), dir / "o.flac");
  auto back = open_parsed(dir / "o.flac");
  // Not explicit: the clean mark stays; the old cover art stays with the cover.
  EXPECT_EQ(stored_comments(back.parsed),
            (std::pair<std::string, std::vector<std::string>>{
                "v\xE9ndor",
                {"ARTIST=A", "ARTIST=B", "JUSTTEXT", "=x", "COMMENT=Caf\xE9", "ITUNESADVISORY=2", "DATE=2021-03-04",
                 "COVERART=old", "GENRE=Pop", "TRACKNUMBER=3", "TRACKTOTAL=10"}}));
  // The stored bytes may differ from what a fresh write would give, but the tags read back must
  // equal the wanted ones.
  EXPECT_TRUE(changed_fields(t, normalize_tags(back.parsed.tags)).empty());

  // Marked explicit, the clean mark gives way to the explicit one.
  t.explicit_ = true;
  // A second plan from the same parse: the source hasn't been changed by the first save, so it can
  // be planned again and written under another name.
  auto marked = plan_flac(o.parsed, t);
  ASSERT_TRUE(marked.ok());
  written(o, marked.value(), dir / "e.flac");
  const auto comments = stored_comments(open_parsed(dir / "e.flac").parsed).second;
  EXPECT_EQ(std::count(comments.begin(), comments.end(), "ITUNESADVISORY=2"), 0);
  EXPECT_EQ(comments.back(), "ITUNESADVISORY=1");
}

// An ID3 tag ahead of the FLAC data also supplies values when the file is read. A cleared field
// must therefore be overridden in the comments, or the old value in the tag would show again.
TEST(PlanFlac, TheId3TagInFrontStaysUnlessItShowsTheCoverThatChanges) {
  TempDir dir;
  // The leading zero is the ID3 text encoding byte, here for Latin-1.
  Bytes tpub{0};
  put(tpub, "Old Label");
  const Bytes priv{'o', 0, 1, 2};
  Bytes advisory{0};
  // The literal is split so that the zero and the digit stay apart: "\01" would be one octal
  // escape. 14 letters, the zero and "1" give the length 16.
  put(advisory, std::string("ITUNESADVISORY\0" "1", 16));
  Bytes tag = id3v23(cat({raw_frame("TPUB", tpub), raw_frame("PRIV", priv), raw_frame("TXXX", advisory)}));
  Bytes file = tag;
  put(file, simple_flac(noise(300), {{4, vorbis_body("v", {"TITLE=Old"})}}));
  write_file(dir / "a.flac", file);
  auto o = open_parsed(dir / "a.flac");
  TagSet t;
  // The label, cleared, is hidden from the tag by an empty comment; the explicit mark,
  // cleared, by "0".
  t.title = "New";
  auto plan = plan_flac(o.parsed, t);
  ASSERT_TRUE(plan.ok()) << plan.error();
  Bytes out = written(o, plan.value(), dir / "o.flac");
  // The tag is carried over byte for byte, although the label in it no longer holds.
  EXPECT_TRUE(std::equal(tag.begin(), tag.end(), out.begin()));
  auto back = open_parsed(dir / "o.flac");
  // TPUB and the advisory are still in the tag, so their comments are written with values that win
  // over it; leaving the comments out would bring "Old Label" and the mark back.
  EXPECT_EQ(stored_comments(back.parsed).second,
            (std::vector<std::string>{"TITLE=New", "LABEL=", "ITUNESADVISORY=0"}));
  EXPECT_TRUE(changed_fields(t, normalize_tags(back.parsed.tags)).empty());

  // An APIC in the tag shows the cover: a new cover writes the tag anew (its other
  // frames kept) and a PICTURE block too.
  Bytes apic{0};
  put(apic, "image/jpeg");
  // After the MIME text come its closing zero, picture type 3 for the front cover, an empty
  // description's zero, and then the image bytes.
  put(apic, Bytes{0, 3, 0, 0xFF, 0xD8, 'o', 'l', 'd'});
  Bytes with_cover = id3v23(cat({raw_frame("APIC", apic), raw_frame("PRIV", priv)}));
  put(with_cover, simple_flac(noise(300), {{4, vorbis_body("v", {"TITLE=Old"})}}));
  write_file(dir / "b.flac", with_cover);
  auto ob = open_parsed(dir / "b.flac");
  t.cover = CoverArt{"image/png", Bytes{0x89, 'P', 'N', 'G'}};
  auto planb = plan_flac(ob.parsed, t);
  ASSERT_TRUE(planb.ok()) << planb.error();
  written(ob, planb.value(), dir / "ob.flac");
  auto bb = open_parsed(dir / "ob.flac");
  const auto& layout = std::get<FlacLayout>(bb.parsed.layout.variant);
  std::vector<std::string> ids;
  for (const auto& f : layout.id3_frames) ids.push_back(f.id);
  // The rewritten tag keeps PRIV first and adds the title along with the new cover; the old APIC
  // is gone.
  EXPECT_EQ(ids, (std::vector<std::string>{"PRIV", "TIT2", "APIC"}));
  ASSERT_EQ(layout.pictures.size(), 1u);
  EXPECT_EQ(layout.pictures[0].data, t.cover->data);
  EXPECT_TRUE(changed_fields(t, normalize_tags(bb.parsed.tags)).empty());
}

// Each case lists the stored pictures, the wanted cover and what must remain. The picture that
// gives way is the one a reader shows as the cover, which need not be the first block.
TEST(PlanFlac, OnlyThePictureThatShowsTheCoverGivesWay) {
  const Bytes cover{0x89, 'P', 'N', 'G', 'n', 'e', 'w'};
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint32_t, std::string>> pictures;  // type, data
    const char* wanted;                                           // "new", a picture's data, or none
    std::vector<std::pair<std::uint32_t, std::string>> after;     // "new": the new cover
    std::string read_back;                                        // the cover read then
  };
  // In the second case the empty front picture shows nothing, so "o" is the cover and the new one
  // takes its place as type 3. A lone back cover isn't replaced: the new front is added after it.
  // In the last case removing "f" leaves "b", which is then read as the cover.
  const Case cases[] = {
      {"other beside the front", {{0, "o"}, {3, "f"}}, "new", {{0, "o"}, {3, "new"}}, "new"},
      {"empty front, then other", {{3, ""}, {0, "o"}}, "new", {{3, ""}, {3, "new"}}, "new"},
      {"a back cover only", {{4, "b"}}, "new", {{4, "b"}, {3, "new"}}, "new"},
      {"the same cover", {{3, "f"}, {0, "o"}}, "f", {{3, "f"}, {0, "o"}}, "f"},
      {"no cover wanted", {{3, "f"}, {4, "b"}}, nullptr, {{4, "b"}}, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<std::pair<std::uint8_t, Bytes>> blocks{{4, vorbis_body("v", {})}};
    for (const auto& [type, data] : c.pictures)
      blocks.push_back({6, picture_body(type, "image/png", Bytes(data.begin(), data.end()))});
    write_file(dir / "a.flac", simple_flac(noise(100), blocks));
    auto o = open_parsed(dir / "a.flac");
    TagSet t;
    if (c.wanted) {
      const std::string w = c.wanted;
      // The word "new" stands for the real PNG bytes; another word is itself the image data, so
      // "f" asks for the cover the file already has.
      t.cover = CoverArt{"image/png", w == "new" ? cover : Bytes(w.begin(), w.end())};
    }
    auto plan = plan_flac(o.parsed, t);
    ASSERT_TRUE(plan.ok()) << plan.error();
    Bytes out = written(o, plan.value(), dir / "o.flac");
    auto back = open_parsed(dir / "o.flac");
    std::vector<std::pair<std::uint32_t, std::string>> got;
    // Turns the stored pictures back into the short names of the table, so that order, type and
    // data are compared at once.
    for (const auto& p : std::get<FlacLayout>(back.parsed.layout.variant).pictures)
      got.push_back({p.picture_type, p.data == cover ? "new" : std::string(p.data.begin(), p.data.end())});
    EXPECT_EQ(got, c.after);
    // Kept pictures keep their bytes (the "desc" description of the fixture's blocks).
    for (const auto& [type, data] : c.after) {
      if (data == "new") continue;
      const Bytes body = picture_body(type, "image/png", Bytes(data.begin(), data.end()));
      EXPECT_NE(std::search(out.begin(), out.end(), body.begin(), body.end()), out.end()) << data;
    }
    ASSERT_TRUE(back.parsed.tags.cover.has_value());
    const auto& d = back.parsed.tags.cover->data;
    EXPECT_EQ(d == cover ? "new" : std::string(d.begin(), d.end()), c.read_back);
    // The cover forecast from the old parse and the wanted tags must be the one found by reading
    // the saved file; a caller could otherwise show a cover the file doesn't have.
    const auto after_save = flac_cover_after_save(o.parsed, t);
    ASSERT_TRUE(after_save.has_value());
    EXPECT_EQ(after_save->data, d);
  }
}

// The chunk offsets stored in the first stco of an M4A file's moov.
std::vector<std::uint32_t> stco_of(const Bytes& f) {
  const Bytes key{'s', 't', 'c', 'o'};
  auto it = std::search(f.begin(), f.end(), key.begin(), key.end());
  std::size_t at = static_cast<std::size_t>(it - f.begin()) + 4;
  std::uint32_t n = load_u32_be(f.data() + at + 4);
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < n; ++i) out.push_back(load_u32_be(f.data() + at + 8 + 4 * i));
  return out;
}

// The stored offsets count from the start of the file, so a moov that grows in front of the audio
// must raise them by its growth, while one behind the audio must leave them alone.
TEST(PlanM4a, ChunkOffsetsFollowTheAudio) {
  for (bool moov_first : {true, false}) {
    SCOPED_TRACE(moov_first ? "moov first" : "moov last");
    TempDir dir;
    Bytes audio = noise(4000);
    write_file(dir / "a.m4a", simple_m4a(audio, moov_first, text_item("\xA9nam", "Old")));
    auto o = open_parsed(dir / "a.m4a");
    TagSet t;
    t.title = "A much longer title than before";
    auto plan = plan_m4a(o.parsed, t);
    ASSERT_TRUE(plan.ok()) << plan.error();
    Bytes out = written(o, plan.value(), dir / "o.m4a");
    auto offsets = stco_of(out);
    ASSERT_EQ(offsets.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      // Each chunk offset still points at the same audio byte.
      std::size_t want = static_cast<std::size_t>(audio.size() / 4 * i);
      EXPECT_EQ(out[offsets[i]], audio[want]) << i;
      // Checking a second byte makes a chance match at a wrong offset less likely.
      EXPECT_EQ(out[offsets[i] + 1], audio[want + 1]) << i;
    }
    if (!moov_first) {
      EXPECT_EQ(offsets, stco_of(read_file(dir / "a.m4a")));  // an mdat first moves nothing
    }
  }
}

// One mdat stands before the moov and one after, so a single offset table needs both treatments:
// the first entry must stay, the second must move.
TEST(PlanM4a, AudioBeforeAndAfterTheMoovPassesThePositionCheck) {
  TempDir dir;
  Bytes a1 = noise(1000, 1), a2 = noise(1000, 2);
  Bytes f = ftyp();
  Bytes mdat1 = atom("mdat", a1);
  // The offset of the audio itself, past the 8-byte header of the mdat.
  auto off1 = static_cast<std::uint32_t>(f.size() + 8);
  // Built only to measure the moov. Offsets have a fixed width, so the placeholder 0 gives the
  // same size as the real second offset, which can be worked out only once that size is known.
  Bytes probe = moov_with({off1, 0}, text_item("\xA9nam", "Old"), true);
  auto off2 = static_cast<std::uint32_t>(f.size() + mdat1.size() + probe.size() + 8);
  Bytes moov = moov_with({off1, off2}, text_item("\xA9nam", "Old"), true);
  write_file(dir / "a.m4a", cat({f, mdat1, moov, atom("mdat", a2)}));
  auto o = open_parsed(dir / "a.m4a");
  ASSERT_EQ(o.parsed.audio.size(), 2u);
  TagSet t;
  t.title = "Longer title that grows the moov";
  auto plan = plan_m4a(o.parsed, t);
  ASSERT_TRUE(plan.ok()) << plan.error();
  written(o, plan.value(), dir / "o.m4a");
  auto back = open_parsed(dir / "o.m4a");
  auto before = mp4_chunk_offsets(o.parsed);
  EXPECT_FALSE(before.cut_short);
  EXPECT_EQ(mp4_chunk_offsets(back.parsed).value, before.value);
  // A position names the audio range and the place inside it, not the place in the file: both
  // chunks open their own range. This is why positions before and after the save can be compared
  // although the second mdat has moved.
  EXPECT_EQ(before.value, (std::vector<ChunkPosition>{{0, 0}, {1, 0}}));
  auto offsets = stco_of(read_file(dir / "o.m4a"));
  EXPECT_EQ(offsets[0], off1);
  // The longer title grows the moov, so the offset behind it can't be the old one.
  EXPECT_NE(offsets[1], off2);
}

TEST(PlanM4a, IlstKeepsUnmanagedItemsAndNewUdtaWhenMissing) {
  TempDir dir;
  // Four zero bytes of version and flags come before the text, as in the name atom below.
  Bytes mean = atom("mean", cat({Bytes(4, 0), Bytes{'c', 'o', 'm', '.', 'a', 'p', 'p', 'l', 'e', '.', 'i', 'T',
                                                    'u', 'n', 'e', 's'}}));
  // Builds a freeform item from its three parts: the mean, the name and a data atom with type 1
  // (UTF-8 text), a zero locale and the value "v".
  auto ff = [&](std::string_view name) {
    Bytes n(4, 0);
    put(n, name);
    Bytes d{0, 0, 0, 1, 0, 0, 0, 0, 'v'};
    return atom("----", cat({mean, atom("name", n), atom("data", d)}));
  };
  // The encoder and iTunSMPB items must survive. isrc and UPC go because the new tags leave those
  // fields unset, and gnre gives way to the written genre.
  Bytes items = cat({text_item("\xA9nam", "Old"), text_item("\xA9too", "enc"), ff("iTunSMPB"), ff("isrc"),
                     ff("UPC"), text_item("gnre", "xx")});
  write_file(dir / "a.m4a", simple_m4a(noise(400), true, items));
  auto o = open_parsed(dir / "a.m4a");
  TagSet t;
  t.title = "New";
  t.genre = "Pop";
  t.trackNo = 3;
  t.explicit_ = true;
  t.cover = CoverArt{"image/jpeg", Bytes{0xFF, 0xD8}};
  auto plan = plan_m4a(o.parsed, t);
  ASSERT_TRUE(plan.ok()) << plan.error();
  written(o, plan.value(), dir / "o.m4a");
  auto back = open_parsed(dir / "o.m4a");
  const auto& mp4 = std::get<FileLayout::Mp4>(back.parsed.layout.variant);
  ASSERT_TRUE(mp4.ilst);
  std::span<const std::uint8_t> moov(mp4.moov_bytes);
  std::vector<std::string> types;
  // Freeform items share the type "----", so their name is added to tell them apart.
  for (const auto& c : atom_children(moov, *mp4.ilst).value)
    types.push_back(c.atom_type == "----" ? "----" + freeform_name(moov, c.span).value : c.atom_type);
  // Kept items come first in their old order, then the managed ones that are set.
  EXPECT_EQ(types, (std::vector<std::string>{"\u00a9too", "----iTunSMPB", "\u00a9nam", "\u00a9gen", "trkn",
                                             "rtng", "covr"}));
  // meta keeps its hdlr and loses free; the new ilst comes last.
  auto udta = first_child(moov, mp4.moov_root, "udta").value;
  auto meta = first_child(moov, *udta, "meta").value;
  std::vector<std::string> meta_children;
  for (const auto& c : atom_children(moov, *meta).value) meta_children.push_back(c.atom_type);
  EXPECT_EQ(meta_children, (std::vector<std::string>{"hdlr", "ilst"}));

  // A moov without udta gets udta/meta(hdlr, ilst) as its last child.
  write_file(dir / "b.m4a", simple_m4a(noise(400), true, {}, false));
  auto ob = open_parsed(dir / "b.m4a");
  auto planb = plan_m4a(ob.parsed, t);
  ASSERT_TRUE(planb.ok());
  written(ob, planb.value(), dir / "ob.m4a");
  auto bb = open_parsed(dir / "ob.m4a");
  const auto& mb = std::get<FileLayout::Mp4>(bb.parsed.layout.variant);
  std::span<const std::uint8_t> mv(mb.moov_bytes);
  auto kids = atom_children(mv, mb.moov_root).value;
  EXPECT_EQ(kids.back().atom_type, "udta");
  EXPECT_TRUE(mb.ilst);
  EXPECT_EQ(normalize_tags(bb.parsed.tags).title, "New");
  // The added udta makes the moov longer and pushes the audio back, yet each chunk must keep its
  // place within the audio.
  EXPECT_EQ(mp4_chunk_offsets(bb.parsed).value, mp4_chunk_offsets(ob.parsed).value);
}

// The items of a written M4A file's ilst, each as its bytes.
std::vector<Bytes> ilst_items(const ParsedFile& p) {
  const auto& mp4 = std::get<FileLayout::Mp4>(p.layout.variant);
  std::vector<Bytes> out;
  std::span<const std::uint8_t> moov(mp4.moov_bytes);
  // A file may have no ilst; it then counts as having no items.
  if (!mp4.ilst) return out;
  for (const auto& c : atom_children(moov, *mp4.ilst).value)
    out.emplace_back(moov.begin() + static_cast<std::ptrdiff_t>(c.span.start),
                     moov.begin() + static_cast<std::ptrdiff_t>(c.span.end));
  return out;
}

// A covr item can hold several images and a rating can say "clean", neither of which the tag set
// can express. Both must survive a save that doesn't touch them.
TEST(PlanM4a, CoverImagesAfterTheFirstAndACleanRatingStay) {
  // The value follows a 32-bit type and a 32-bit locale, zero here. Below, type 14 goes with PNG
  // bytes, 13 with JPEG and 21 with the rating's integer.
  auto data = [](std::uint32_t type, const Bytes& value) {
    Bytes d;
    u32be(d, type);
    u32be(d, 0);
    put(d, value);
    return atom("data", d);
  };
  const Bytes front{0x89, 'P', 'N', 'G', 'f'}, back{0xFF, 0xD8, 'b'};
  const Bytes covr = atom("covr", cat({data(14, front), data(13, back)}));
  const Bytes clean = atom("rtng", data(21, Bytes{2}));
  TempDir dir;
  write_file(dir / "a.m4a", simple_m4a(noise(400), true, cat({clean, covr})));
  auto o = open_parsed(dir / "a.m4a");
  const Bytes cover{0x89, 'P', 'N', 'G', 'n', 'e', 'w'};
  struct Case {
    const char* what;
    std::optional<Bytes> cover;
    bool explicit_;
    std::vector<Bytes> items;
  };
  const Case cases[] = {
      // The new cover takes the first image's place; the back cover stays after it.
      {"new cover", cover, false, {clean, atom("covr", cat({data(14, cover), data(13, back)}))}},
      {"same cover", front, false, {clean, covr}},
      {"explicit, no cover", std::nullopt, true, {atom("rtng", data(21, Bytes{1}))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TagSet t;
    if (c.cover) t.cover = CoverArt{"image/png", *c.cover};
    t.explicit_ = c.explicit_;
    auto plan = plan_m4a(o.parsed, t);
    ASSERT_TRUE(plan.ok()) << plan.error();
    written(o, plan.value(), dir / "o.m4a");
    auto back_read = open_parsed(dir / "o.m4a");
    EXPECT_EQ(ilst_items(back_read.parsed), c.items);
    EXPECT_TRUE(changed_fields(t, normalize_tags(back_read.parsed.tags)).empty());
    // The cases share one directory and one output name, and write_pieces won't write over an
    // existing file.
    fs::remove(dir / "o.m4a");
  }
}

TEST(PlanM4a, AQuickTimeMetaKeepsItsForm) {
  // A meta without version and flags (its hdlr right after its header).
  Bytes hdlr(8, 0);
  put(hdlr, "mdirappl");
  hdlr.resize(hdlr.size() + 9, 0);
  const Bytes mvhd = [] {
    Bytes m(100, 0);
    // Bytes 12 to 15 hold the time scale, big-endian: 0x03E8 = 1000 units a second.
    m[15] = 0xE8;
    m[14] = 0x03;
    return atom("mvhd", m);
  }();
  const Bytes udta = atom("udta", atom("meta", cat({atom("hdlr", hdlr), atom("ilst", text_item("\xA9nam", "Old"))})));
  const Bytes audio = noise(400);
  const Bytes head = ftyp();
  // Version and flags, then an entry count of 1; the next line adds the one offset, past the ftyp
  // and the 8-byte mdat header.
  Bytes stco{0, 0, 0, 0, 0, 0, 0, 1};
  u32be(stco, static_cast<std::uint32_t>(head.size() + 8));
  const Bytes trak = atom("trak", atom("mdia", atom("minf", atom("stbl", atom("stco", stco)))));
  TempDir dir;
  // With the mdat ahead of the moov, the new title moves no audio, and the test is left with the
  // form of the meta alone.
  write_file(dir / "a.m4a", cat({head, atom("mdat", audio), atom("moov", cat({mvhd, trak, udta}))}));
  auto o = open_parsed(dir / "a.m4a");
  EXPECT_EQ(o.parsed.tags.title, "Old");
  TagSet t;
  t.title = "New";
  auto plan = plan_m4a(o.parsed, t);
  ASSERT_TRUE(plan.ok()) << plan.error();
  Bytes out = written(o, plan.value(), dir / "o.m4a");
  auto back = open_parsed(dir / "o.m4a");
  EXPECT_EQ(back.parsed.tags.title, "New");
  const Bytes meta_head{'m', 'e', 't', 'a'};
  auto at = std::search(out.begin(), out.end(), meta_head.begin(), meta_head.end());
  ASSERT_NE(at, out.end());
  // The match is at the type "meta". The first child's size follows at +4 and its type at +8. Had
  // version and flags been put in, the child's size would stand at +8 instead.
  EXPECT_EQ(std::string(at + 8, at + 12), "hdlr");  // no version and flags came in
}

TEST(PlanM4a, ShiftedChunkOffsetPast32BitsIsRefused) {
  TempDir dir;
  Bytes f = ftyp();
  // A chunk offset just under 4 GB after the moov: growing the moov would wrap it.
  Bytes moov = moov_with({0xFFFFFFF0u}, {}, true);
  write_file(dir / "a.m4a", cat({f, moov, atom("mdat", noise(100))}));
  auto o = open_parsed(dir / "a.m4a");
  TagSet t;
  t.title = std::string(200, 'x');  // grows the moov by far more than 16 bytes
  auto plan = plan_m4a(o.parsed, t);
  // The refusal comes from planning, so no output file has been started when it is reported.
  ASSERT_FALSE(plan.ok());
  EXPECT_EQ(plan.error(), "this M4A file is too big to retag");
}

TEST(PlanM4a, MoovWithA64BitSizeIsRefused) {
  TempDir dir;
  Bytes small = moov_with({0}, {}, true);
  // The same moov with a 16-byte header (size 1, then the 64-bit size).
  Bytes big;
  u32be(big, 1);
  put(big, "moov");
  u32be(big, 0);
  // The long header has 16 bytes instead of 8, so the total is the small moov's size plus 8. It
  // goes in the low half of the 64-bit size; the high half above is zero.
  u32be(big, static_cast<std::uint32_t>(small.size() + 8));
  // Skips the short 8-byte header of the small moov and keeps its children as they were.
  big.insert(big.end(), small.begin() + 8, small.end());
  write_file(dir / "a.m4a", cat({ftyp(), big, atom("mdat", noise(100))}));
  auto o = open_parsed(dir / "a.m4a");
  auto plan = plan_m4a(o.parsed, TagSet{});
  // The form of the header alone leads to the refusal, however small the moov is. Reading the tags
  // still works, as open_parsed has just shown.
  ASSERT_FALSE(plan.ok());
  EXPECT_EQ(plan.error(), "Zavrin can\u2019t save into this M4A file (its moov is over 4 GB)");
}

// The source has two ID3v2 tags in a row and an ID3v1 tag at the end, and the save must reduce
// them to a single tag in front.
TEST(PlanMp3, OneTagThenTheAudioWithoutId3v1) {
  TempDir dir;
  Bytes audio = noise(500);
  Bytes t1 = id3v23(raw_frame("TIT2", Bytes{0, 'A'}));
  Bytes t2 = id3v23(raw_frame("TPE1", Bytes{0, 'B'}));
  write_file(dir / "a.mp3", simple_mp3(audio, cat({t1, t2}), true));
  auto o = open_parsed(dir / "a.mp3");
  auto plan = plan_mp3(o.parsed, TagSet{});
  ASSERT_TRUE(plan.ok());
  Bytes out = written(o, plan.value(), dir / "o.mp3");
  // Both old tags held managed frames only: one empty 2.3 tag, then the audio.
  Bytes want = Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
  put(want, audio);
  // Compares the whole file, so a leftover second tag or a trailing ID3v1 would fail it.
  EXPECT_EQ(out, want);
}

TEST(WritePieces, CreateNewAndShortRanges) {
  TempDir dir;
  write_file(dir / "song", Bytes{1, 2, 3, 4});
  auto f = open_for_read(dir / "song");
  ASSERT_TRUE(f.ok());
  write_file(dir / "exists", Bytes{9});
  auto r = write_pieces(f->file, f->size, {WritePiece::of_bytes({7})}, dir / "exists");
  ASSERT_FALSE(r.ok());
  // The refused write must leave the existing file as it was, not emptied or cut short.
  EXPECT_EQ(read_file(dir / "exists"), Bytes{9});
  // The arguments are start and length: 5 bytes from offset 2 would reach 7 in a 4-byte file.
  // Running out of source is an error rather than a shorter output.
  auto s = write_pieces(f->file, f->size, {WritePiece::of_range(2, 5)}, dir / "new");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message, "the original ended early");
  auto ok = write_pieces(f->file, f->size, {WritePiece::of_bytes({7}), WritePiece::of_range(1, 2)}, dir / "ok", 0640);
  ASSERT_TRUE(ok.ok());
  // The value returned is the number of bytes written: one literal byte and two copied from offset
  // 1.
  EXPECT_EQ(ok.value(), 3u);
  EXPECT_EQ(read_file(dir / "ok"), (Bytes{7, 2, 3}));
  // The last argument of write_pieces sets the new file's permissions.
  EXPECT_EQ(fs::status(dir / "ok").permissions() & fs::perms::all, fs::perms(0640));
}

// Refused access and a read-only file system both count as the folder's refusal, and a full disk
// has its own outcome. Other errors, including a read error that carries only a message, end as
// Failed.
TEST(ClassifyIoError, Classes) {
  EXPECT_EQ(classify_io_error(io_error_from_errno(EACCES)), SaveOutcome::FolderRefused);
  EXPECT_EQ(classify_io_error(io_error_from_errno(EROFS)), SaveOutcome::FolderRefused);
  EXPECT_EQ(classify_io_error(io_error_from_errno(ENOSPC)), SaveOutcome::DiskFull);
  EXPECT_EQ(classify_io_error(io_error_from_errno(EBUSY)), SaveOutcome::Failed);
  EXPECT_EQ(classify_io_error(io_error_from_errno(ECONNRESET)), SaveOutcome::Failed);
  EXPECT_EQ(classify_io_error(read_error("the original ended early")), SaveOutcome::Failed);
}

}  // namespace
}  // namespace zavrin
