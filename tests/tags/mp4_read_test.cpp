// M4A reading from hand-built atoms: the ilst item rules, freeform items, mvhd
// durations, audio ranges, the moov kept for the writer, and refused files.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tags/mp4/atoms.h"
#include "read_fixture.h"
#include "tags/read.h"
#include "tags/util/io.h"

namespace zavrin {
namespace {

using Bytes = std::string;

// The braces build the string from single characters, so zero bytes are kept and the length is
// always 2.
Bytes be16(std::uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
Bytes be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
Bytes be64(std::uint64_t v) { return be32(static_cast<std::uint32_t>(v >> 32)) + be32(static_cast<std::uint32_t>(v)); }

// The stored size includes the 8 bytes of size and type, so an empty body gives 8.
Bytes atom(const Bytes& type, const Bytes& body) { return be32(static_cast<std::uint32_t>(8 + body.size())) + type + body; }
// The value starts 16 bytes into the atom, after the header, the type word and a zero word. Type 1
// is text, 13 and 14 are JPEG and PNG pictures, and numbers here use 0 or 21.
Bytes data_atom(std::uint32_t type, const Bytes& value) { return atom("data", be32(type) + be32(0) + value); }
Bytes item(const Bytes& key, const Bytes& value, std::uint32_t type = 1) { return atom(key, data_atom(type, value)); }
// "mean" and "name" carry four bytes of version and flags before their text, which the reader must
// skip.
Bytes freeform(const Bytes& name, const Bytes& value) {
  return atom("----", atom("mean", be32(0) + "com.apple.iTunes") + atom("name", be32(0) + name) + data_atom(1, value));
}
// Seconds are length / scale, so the default of 2500 at 1000 units a second lasts 2.5 s. The two
// zero words before the scale are the creation and modification times.
Bytes mvhd_v0(std::uint32_t scale, std::uint32_t length) {
  return atom("mvhd", be32(0) + be32(0) + be32(0) + be32(scale) + be32(length) + Bytes(80, '\0'));
}
// Version 1, in the top byte of the first word, widens both times and the length to 64 bits but
// leaves the scale at 32. Scale and length therefore sit at other offsets than in version 0.
Bytes mvhd_v1(std::uint32_t scale, std::uint64_t length) {
  return atom("mvhd", be32(0x01000000) + be64(0) + be64(0) + be32(scale) + be64(length) + Bytes(80, '\0'));
}
// Four bytes of version and flags come before the children, unlike in a plain container atom.
Bytes meta(const Bytes& ilst_items) {
  return atom("meta", be32(0) + atom("hdlr", Bytes(25, '\0')) + atom("ilst", ilst_items));
}
// The items end up in moov, udta, meta, ilst, the path the reader walks down. The track atom ahead
// of udta is one it has to step over.
Bytes moov(const Bytes& items, const Bytes& mvhd = mvhd_v0(1000, 2500)) {
  return atom("moov", mvhd + atom("trak", atom("tkhd", Bytes(84, '\0'))) + atom("udta", meta(items)));
}
const Bytes kFtyp = atom("ftyp", "M4A \0\0\0\0M4A mp42");
Bytes m4a(const Bytes& items) { return kFtyp + moov(items) + atom("mdat", Bytes(64, '\x11')); }

Result<ParsedFile, IoError> read_bytes(const Bytes& bytes) { return test::read_string_bytes(bytes, "m4a"); }

ParsedFile read_ok(const Bytes& bytes) { return test::read_string_ok(bytes, "m4a"); }

// The reference points into p, so p must outlive it; a temporary would leave it dangling. std::get
// throws if the file was read as another format.
const FileLayout::Mp4& layout_of(const ParsedFile& p) { return std::get<FileLayout::Mp4>(p.layout.variant); }

// Number 3 of 12, with a zero word on either side.
const Bytes kTrkn = be16(0) + be16(3) + be16(12) + be16(0);

TEST(Mp4Read, ItemsFillTheTagSet) {
  // Some keys are split into two literals because a hex escape takes in every hex digit after it:
  // the A of "ART" would become part of \xA9. In "\xA9nam" the n ends the escape by itself.
  const ParsedFile p = read_ok(m4a(item("\xA9nam", " Title ") + item("\xA9" "ART", "Artist") + item("aART", "Album Artist") +
                                   item("\xA9" "alb", "Album") + item("\xA9" "day", "2020-01-01T08:00:00Z") +
                                   item("\xA9gen", "House") + item("\xA9wrt", "Writer") + item("cprt", "2020 Label") +
                                   item("trkn", kTrkn, 0) + item("disk", be16(0) + be16(1) + be16(2), 0) +
                                   item("rtng", "\x04", 21) + freeform("barcode", "0123456789012") +
                                   freeform("ISRC", "USRC17607839") + freeform("LABEL", "Label") +
                                   freeform("Producer", "Prod") + freeform("FEATURING", "Guest") +
                                   freeform("MOOD", "ignored") + item("\xA9too", "encoder")));
  // The whole set is compared, so the "MOOD" and encoder items must leave no trace in any field.
  // The title loses its outer blanks, the date is cut to its year, and a rating of 4 sets the
  // explicit flag.
  EXPECT_EQ(p.tags, (TagSet{.title = "Title",
                            .artist = "Artist",
                            .albumArtist = "Album Artist",
                            .album = "Album",
                            .year = "2020",
                            .genre = "House",
                            .trackNo = 3,
                            .trackTotal = 12,
                            .discNo = 1,
                            .discTotal = 2,
                            .writers = "Writer",
                            .producers = "Prod",
                            .isrc = "USRC17607839",
                            .label = "Label",
                            .copyright = "2020 Label",
                            .upc = "0123456789012",
                            .feat = "Guest",
                            .explicit_ = true}));
  EXPECT_DOUBLE_EQ(p.duration, 2.5);
  EXPECT_EQ(p.format, "m4a");
}

// Genre numbers count from 1, so 18 is entry 17 of the ID3v1 list, "Rock". 0, 81 and a value of
// one byte give no genre. Of a text and a number, whichever comes first is kept.
TEST(Mp4Read, GenreNumbersAndOrderRules) {
  struct Case {
    Bytes items;
    std::string genre;
  };
  const std::vector<Case> cases = {
      {item("gnre", be16(18), 0), "Rock"},
      {item("gnre", be16(1), 0), "Blues"},
      {item("gnre", be16(80), 0), "Hard Rock"},
      {item("gnre", be16(0), 0), ""},
      {item("gnre", be16(81), 0), ""},
      {item("gnre", "\x05", 0), ""},
      {item("\xA9gen", "Text") + item("gnre", be16(18), 0), "Text"},
      {item("gnre", be16(18), 0) + item("\xA9gen", "Text"), "Rock"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_ok(m4a(c.items)).tags.genre, c.genre) << c.genre;

  // Repeated items differ by kind: the first title stays, while the last cover, track number and
  // rating replace earlier ones. The second track item has a total of 0, and this replaces the 12
  // instead of leaving it.
  const ParsedFile twice = read_ok(m4a(item("\xA9nam", "First") + item("\xA9nam", "Second") + item("covr", "jpeg1", 13) +
                                       item("covr", "png2", 14) + item("trkn", kTrkn, 0) +
                                       item("trkn", be16(0) + be16(4) + be16(0), 0) + item("rtng", "\x01", 21) +
                                       item("rtng", "\x02", 21)));
  EXPECT_EQ(twice.tags.title, "First");
  ASSERT_TRUE(twice.tags.cover.has_value());
  EXPECT_EQ(std::string(twice.tags.cover->data.begin(), twice.tags.cover->data.end()), "png2");
  EXPECT_EQ(twice.tags.cover->mime, "image/png");
  EXPECT_EQ(twice.tags.trackNo, 4u);
  EXPECT_EQ(twice.tags.trackTotal, 0u);
  EXPECT_FALSE(twice.tags.explicit_);
}

TEST(Mp4Read, AnEmptyCoverImageIsNoCover) {
  const ParsedFile only = read_ok(m4a(item("covr", "", 14)));
  EXPECT_FALSE(only.tags.cover.has_value());
  // Nor does it take the place of an earlier picture.
  const ParsedFile after = read_ok(m4a(item("covr", "png1", 14) + item("covr", "", 13)));
  ASSERT_TRUE(after.tags.cover.has_value());
  EXPECT_EQ(std::string(after.tags.cover->data.begin(), after.tags.cover->data.end()), "png1");
}

TEST(Mp4Read, QuickTimeMetaWithoutVersionAndFlags) {
  // Some encoders write the meta as a plain container, its hdlr right after its header.
  const Bytes qt_meta = atom("meta", atom("hdlr", Bytes(25, '\0')) + atom("ilst", item("\xA9nam", "Title")));
  const Bytes file = kFtyp + atom("moov", mvhd_v0(1000, 2500) + atom("udta", qt_meta)) + atom("mdat", Bytes(64, '\x11'));
  const ParsedFile p = read_ok(file);
  EXPECT_EQ(p.tags.title, "Title");
  const auto& layout = layout_of(p);
  ASSERT_TRUE(layout.ilst.has_value());
  // The span only views the bytes held by p, and the child positions found below are offsets into
  // the same bytes.
  std::span<const std::uint8_t> moov(layout.moov_bytes);
  const auto udta = first_child(moov, layout.moov_root, "udta").value;
  const auto meta = first_child(moov, *udta, "meta").value;
  EXPECT_FALSE(meta->is_meta);  // no version and flags before its children
  // The usual form still has them.
  const ParsedFile usual = read_ok(m4a(item("\xA9nam", "Title")));
  std::span<const std::uint8_t> um(layout_of(usual).moov_bytes);
  EXPECT_TRUE(first_child(um, *first_child(um, layout_of(usual).moov_root, "udta").value, "meta").value->is_meta);
  EXPECT_EQ(usual.tags.title, "Title");
}

// Four bytes hold the number but not the total, and the item is dropped whole. The six bytes used
// in an earlier test are enough.
TEST(Mp4Read, ShortTrackNumberIsIgnored) {
  const ParsedFile p = read_ok(m4a(item("trkn", be16(0) + be16(3), 0)));
  EXPECT_EQ(p.tags.trackNo, 0u);
}

// The first file has 48000 * 7 units at 48000 a second, so 7 s. A scale of 0 must not be divided
// by, and a moov without mvhd is no error; both give 0.
TEST(Mp4Read, DurationFromMvhdVersions) {
  const Bytes mdat = atom("mdat", "xx");
  EXPECT_DOUBLE_EQ(read_ok(kFtyp + moov("", mvhd_v1(48000, 48000ull * 7)) + mdat).duration, 7.0);
  EXPECT_EQ(read_ok(kFtyp + moov("", mvhd_v0(0, 100)) + mdat).duration, 0.0);
  EXPECT_EQ(read_ok(kFtyp + atom("moov", atom("udta", "")) + mdat).duration, 0.0);
}

TEST(Mp4Read, AudioRangesAndLayout) {
  const Bytes head = kFtyp + moov(item("\xA9nam", "T"));
  const Bytes mdat1 = atom("mdat", "aaaa");
  // A 32-bit size of 1 means that the real size follows the type as 64 bits. The header is then 16
  // bytes, and with six bytes of audio the size is 22.
  const Bytes mdat2 = be32(1) + "mdat" + be64(16 + 6) + "bbbbbb";  // 64-bit size
  const Bytes file = head + mdat1 + atom("free", "") + mdat2;
  const ParsedFile p = read_ok(file);
  ASSERT_EQ(p.audio.size(), 2u);
  EXPECT_EQ(p.audio[0], (ByteRange{head.size() + 8, 4}));
  // The offset adds up as the first mdat of 12 bytes, the empty "free" of 8, and this atom's own
  // header of 16.
  EXPECT_EQ(p.audio[1], (ByteRange{head.size() + 12 + 8 + 16, 6}));
  const FileLayout::Mp4& l = layout_of(p);
  ASSERT_EQ(l.atoms.size(), 5u);
  EXPECT_EQ(l.atoms[4].header_len, 16u);
  EXPECT_EQ(l.atoms[4].size, 22u);
  EXPECT_EQ(l.moov.offset, kFtyp.size());
  // The kept moov is an exact copy, and positions inside it count from its own start, not from
  // that of the file. This is why its root begins at 0 below.
  EXPECT_EQ(Bytes(l.moov_bytes.begin(), l.moov_bytes.end()), file.substr(kFtyp.size(), l.moov.size));
  EXPECT_EQ(l.moov_root.start, 0u);
  EXPECT_EQ(l.moov_root.end, l.moov_bytes.size());
  EXPECT_EQ(l.moov_root.content, 8u);
  ASSERT_TRUE(l.ilst.has_value());
  EXPECT_EQ(atom_type_at(l.moov_bytes, l.ilst->start), "ilst");
  EXPECT_EQ(l.ilst->end - l.ilst->start, 8u + item("\xA9nam", "T").size());

  // A stored size of 0 runs to the end of the file.
  const ParsedFile open_ended = read_ok(head + be32(0) + "mdat" + "cccccccc");
  EXPECT_EQ(open_ended.audio[0], (ByteRange{head.size() + 8, 8}));
}

// The meta has no children at all. A missing level leaves the ilst unset, and the file still
// reads.
TEST(Mp4Read, MissingIlstLevelsGiveNoIlst) {
  const ParsedFile p = read_ok(kFtyp + atom("moov", mvhd_v0(1000, 1000) + atom("udta", atom("meta", be32(0)))) + atom("mdat", "x"));
  EXPECT_FALSE(layout_of(p).ilst.has_value());
}

TEST(Mp4Read, ChildPastItsParentEndsTheListButTheReadSucceeds) {
  // The size of 4000 runs past the end of the ilst. As it is also the only way to the next item,
  // the album after it is lost too, while the title before it is kept.
  const Bytes bad = be32(4000) + "\xA9" "ART" + data_atom(1, "Lost");
  const ParsedFile p = read_ok(m4a(item("\xA9nam", "Kept") + bad + item("\xA9" "alb", "Also lost")));
  EXPECT_EQ(p.tags.title, "Kept");
  EXPECT_EQ(p.tags.artist, "");
  EXPECT_EQ(p.tags.album, "");
}

TEST(Mp4Read, RefusedFiles) {
  const Bytes good_moov = moov("");
  struct Case {
    const char* what;
    Bytes file;
    std::string error;
  };
  // The first row states its length because a plain literal would end at the first zero byte. An
  // mdat counts as cut short both when it runs past the end and when its size is below its header:
  // 4 is under 8, and 12 is under the 16 of the 64-bit form.
  const std::vector<Case> cases = {
      {"under 8 bytes", Bytes("\0\0\0\x08" "ft", 6), "no moov atom: not an M4A Zavrin can read"},
      {"no moov", kFtyp + atom("mdat", "x"), "no moov atom: not an M4A Zavrin can read"},
      {"fragmented", kFtyp + good_moov + atom("moof", atom("mfhd", Bytes(8, '\0'))) + atom("mdat", "x"),
       "Zavrin can’t save into fragmented M4A files"},
      {"no mdat", kFtyp + good_moov, "no audio in this M4A file"},
      {"mdat past the end", kFtyp + good_moov + be32(1000) + "mdat" + "short", "this M4A file is cut short"},
      {"moov past the end", kFtyp + be32(100000) + "moov" + good_moov, "this M4A file is cut short"},
      {"mdat smaller than its header", kFtyp + good_moov + be32(4) + "mdat" + "xxxx", "this M4A file is cut short"},
      {"64-bit mdat smaller than its header", kFtyp + good_moov + be32(1) + "mdat" + be64(12) + "x",
       "this M4A file is cut short"},
      // The last item claims a 64-bit size whose bytes lie past the end of the moov.
      {"64-bit item size cut off by the moov's end", m4a(item("\xA9nam", "T") + be32(1) + "\xA9" "day" + be32(0)),
       "this file is cut short or damaged"},
  };
  for (const Case& c : cases) {
    auto parsed = read_bytes(c.file);
    ASSERT_FALSE(parsed.ok()) << c.what;
    EXPECT_EQ(parsed.error().message, c.error) << c.what;
  }
}

TEST(Mp4Read, BadAtomAfterMdatEndsTheWalk) {
  // A size below 8 on a non-mdat atom ends the walk; what came before still reads.
  const ParsedFile p = read_ok(m4a(item("\xA9nam", "T")) + be32(3) + "free");
  EXPECT_EQ(p.tags.title, "T");
  // These are ftyp, moov and mdat; the broken atom is not listed.
  EXPECT_EQ(layout_of(p).atoms.size(), 3u);
}

TEST(Mp4Read, AtomHelpers) {
  const Bytes ff = freeform("barcode", "1");
  const std::vector<std::uint8_t> buf(ff.begin(), ff.end());
  // The members are start, end, where the children begin, and whether this is a meta with version
  // and flags.
  const AtomSpan span{0, buf.size(), 8, false};
  EXPECT_EQ(freeform_name(buf, span).value, "barcode");
  const auto children = atom_children(buf, span).value;
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0].atom_type, "mean");
  EXPECT_EQ(children[2].atom_type, "data");
  // A type is read from an 8-byte header. Seven bytes are left here, so the answer is empty
  // instead of a read past the end.
  EXPECT_EQ(atom_type_at(buf, buf.size() - 7), "");

  // A "mean" alone does not name the item; the answer is an empty name, not an error.
  const Bytes no_name = atom("----", atom("mean", be32(0) + "x") + data_atom(1, "v"));
  const std::vector<std::uint8_t> buf2(no_name.begin(), no_name.end());
  EXPECT_EQ(freeform_name(buf2, AtomSpan{0, buf2.size(), 8, false}).value, "");

  // A "name" child too short for its version and flags gives no name.
  const Bytes short_name = atom("----", atom("name", "ab"));
  const std::vector<std::uint8_t> buf3(short_name.begin(), short_name.end());
  EXPECT_EQ(freeform_name(buf3, AtomSpan{0, buf3.size(), 8, false}).value, "");

  // "meta" children start after its 4 version and flag bytes.
  const Bytes m = meta(item("\xA9nam", "x"));
  const std::vector<std::uint8_t> buf4(m.begin(), m.end());
  // The true makes the child list start at byte 12. From byte 8 the four zero bytes would be read
  // as the size of the first child.
  const auto meta_children = atom_children(buf4, AtomSpan{0, buf4.size(), 8, true}).value;
  ASSERT_EQ(meta_children.size(), 2u);
  EXPECT_EQ(meta_children[1].atom_type, "ilst");
}

}  // namespace
}  // namespace zavrin
