#include <gtest/gtest.h>

#include "id3_build.h"
#include "tags/id3/read.h"

#include <array>

namespace zavrin {
namespace {

using namespace test;

TagSet tags_of(const ByteVec& tag) { return tags_from_id3_frames(parse_id3v2_frames(tag)); }

TEST(Id3Frames, UnsynchronisationIsPerTagIn23AndPerFrameIn24) {
  ByteVec body{0, 'a', 0xFF, 0x00, 'b', 0xFF, 0x00, 0x00};
  const ByteVec undone{0, 'a', 0xFF, 'b', 0xFF, 0x00};
  // Tag-wide unsynchronisation covers the frame headers too: the stored frame's
  // size counts the bytes as they are once the zeros are gone.
  ByteVec raw23 = id3_frame(3, "TXYZ", undone);
  raw23.resize(10);
  append(raw23, body);
  auto f23 = parse_id3v2_frames(id3_tag(3, raw23, 0x80));
  ASSERT_EQ(f23.size(), 1u);
  EXPECT_EQ(f23[0].body, undone);

  // Version 4 undoes it frame by frame: the frame's own flag, or the tag's flag for
  // every frame (frame sizes count the stuffed bytes). Without either, FF 00 stays.
  auto f24 = parse_id3v2_frames(id3_tag(4, id3_frame(4, "TXYZ", body)));
  ASSERT_EQ(f24.size(), 1u);
  EXPECT_EQ(f24[0].body, body);
  auto f24u = parse_id3v2_frames(id3_tag(4, id3_frame(4, "TXYZ", body, 0x02)));
  ASSERT_EQ(f24u.size(), 1u);
  EXPECT_EQ(f24u[0].body, undone);
  ByteVec two = id3_frame(4, "TXYZ", body);
  append(two, id3_frame(4, "PRIV", body));
  auto f24t = parse_id3v2_frames(id3_tag(4, two, 0x80));
  ASSERT_EQ(f24t.size(), 2u);
  EXPECT_EQ(f24t[0].body, undone);
  EXPECT_EQ(f24t[1].body, undone);
}

TEST(Id3Frames, MultipleValuesAndSeparators) {
  EXPECT_EQ(tags_of(id3_tag(4, id3_text(4, "TPE1", std::string("A\0B", 3)))).artist, "A, B");
  EXPECT_EQ(tags_of(id3_tag(3, id3_text(3, "TPE1", "A/B"))).artist, "A/B");
  EXPECT_EQ(tags_of(id3_tag(4, id3_text(4, "TPE1", std::string(" A \0\0 B\0", 8)))).artist, "A, B");
}

TEST(Id3Frames, GenreTable) {
  struct Case {
    const char* tcon;
    const char* genre;
  } cases[] = {
      {"(13)", "Pop"},
      {"13", "Pop"},
      {"(13)Indie Pop", "Indie Pop"},
      {"(80)", "(80)"},
      {"(200)", "(200)"},
      {"200", "200"},
      {"Electronic", "Electronic"},
      {"(17)Rock & Roll", "Rock & Roll"},
      {"(0)", "Blues"},
      {"79", "Hard Rock"},
      {"(13", "(13"},
      {"()", "()"},
      {"(13)\n", "Pop"},  // the line feed is trimmed away before the rule looks
  };
  for (const auto& c : cases)
    EXPECT_EQ(tags_of(id3_tag(3, id3_text(3, "TCON", c.tcon))).genre, c.genre) << c.tcon;
  // A line feed inside the value keeps the (n) form as it is.
  EXPECT_EQ(tags_of(id3_tag(3, id3_text(3, "TCON", "(13)a\nb"))).genre, "(13)a\nb");
  // Only the first TCON counts; its first value that gives a genre wins.
  ByteVec two = id3_text(4, "TCON", std::string("\0(9)", 4));
  append(two, id3_text(4, "TCON", "Jazz"));
  EXPECT_EQ(tags_of(id3_tag(4, two)).genre, "Metal");
}

TEST(Id3Frames, TrackAndDiscNumbers) {
  struct Case {
    const char* text;
    std::uint32_t no, total;
  } cases[] = {
      {"7", 7, 0},       {"07/12", 7, 12}, {"/12", 0, 12},  {"-3", 0, 0},
      {"3/4/5", 3, 4},   {"x/y", 0, 0},    {"5000000000/9999999999", 4294967295u, 4294967295u},
      {" 2 / 9 ", 2, 9},
  };
  for (const auto& c : cases) {
    TagSet t = tags_of(id3_tag(3, id3_text(3, "TRCK", c.text)));
    EXPECT_EQ(t.trackNo, c.no) << c.text;
    EXPECT_EQ(t.trackTotal, c.total) << c.text;
    TagSet d = tags_of(id3_tag(4, id3_text(4, "TPOS", c.text)));
    EXPECT_EQ(d.discNo, c.no) << c.text;
    EXPECT_EQ(d.discTotal, c.total) << c.text;
  }
}

TEST(Id3Frames, YearFromFirstNonEmptyDateFrame) {
  ByteVec f = id3_text(3, "TDRC", "");
  append(f, id3_text(3, "TYER", "1999"));
  EXPECT_EQ(tags_of(id3_tag(3, f)).year, "1999");
  EXPECT_EQ(tags_of(id3_tag(4, id3_text(4, "TDRC", "2024-05-01T10:00"))).year, "2024");
  EXPECT_EQ(tags_of(id3_tag(3, id3_text(3, "TORY", "1970"))).year, "1970");
}

TEST(Id3Frames, UserTextFrames) {
  ByteVec f = txxx(3, "producer", "First");
  append(f, txxx(3, "PRODUCER", "Second"));
  append(f, txxx(3, "iTunesAdvisory", "1 "));
  append(f, txxx(3, "BARCODE", ""));
  append(f, txxx(3, "UPC", "0123"));
  append(f, txxx(3, "featuring", "Guest"));
  append(f, txxx(3, "LABEL", "User Label"));
  append(f, txxx(3, "ISRC", "USX"));
  EXPECT_EQ(tags_of(id3_tag(3, f)), (TagSet{.producers = "Second",
                                            .isrc = "USX",
                                            .label = "User Label",
                                            .upc = "0123",
                                            .feat = "Guest",
                                            .explicit_ = true}));

  ByteVec g = txxx(3, "ITUNESADVISORY", "2");
  append(g, id3_text(3, "TPUB", "Frame Label"));
  append(g, txxx(3, "LABEL", "User Label"));
  append(g, id3_text(3, "TSRC", "GBX"));
  EXPECT_EQ(tags_of(id3_tag(3, g)), (TagSet{.isrc = "GBX", .label = "Frame Label"}));
}

TEST(Id3Frames, UserTextDescriptionEndsAtItsEncodingsTerminator) {
  struct Case {
    const char* name;
    ByteVec body;
    const char* desc;
    const char* value;
  } cases[] = {
      {"latin-1, several values", {0, 'a', 0, 'b', 0, 'c', 0}, "a", "b, c"},
      // UTF-16: the terminator is a 00 00 pair at an odd offset, not the 00 00 that
      // straddles "d\0" and the next unit.
      {"utf-16", {1, 0xFF, 0xFE, 'd', 0, 0, 0, 0xFF, 0xFE, 'v', 0}, "d", "v"},
      {"utf-16be straddling zeros", {2, 0x01, 0x00, 0x00, 0x41, 0, 0, 0, 'x'}, "ĀA", "x"},
      {"no terminator", {3, ' ', 'd', 'e', 's', 'c'}, "desc", ""},
      {"empty", {}, "", ""},
  };
  for (const auto& c : cases) {
    auto [desc, value] = decode_txxx(c.body);
    EXPECT_EQ(desc, c.desc) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
}

TEST(Id3Frames, ProducersFromInvolvedPeople) {
  ByteVec f = id3_text(4, "TIPL", std::string("Producer\0Ann\0mixer\0Bob\0co-producer\0Cy\0producer", 46));
  append(f, id3_text(4, "TCOM", "Writer"));
  TagSet t = tags_of(id3_tag(4, f));
  EXPECT_EQ(t.producers, "Ann, Cy");
  EXPECT_EQ(t.writers, "Writer");
}

TEST(Id3Frames, TextEncodings) {
  auto body = [](std::uint8_t enc, ByteVec b) {
    b.insert(b.begin(), enc);
    return b;
  };
  struct Case {
    const char* name;
    ByteVec body;
    const char* title;
  } cases[] = {
      {"latin-1", body(0, {'C', 0xE9}), "C\u00E9"},
      {"utf-16 le bom", body(1, {0xFF, 0xFE, 'H', 0, 'i', 0}), "Hi"},
      {"utf-16 be bom", body(1, {0xFE, 0xFF, 0, 'H', 0, 'i'}), "Hi"},
      {"utf-16 no bom", body(1, {'H', 0, 'i', 0}), "Hi"},
      {"utf-16be", body(2, {0, 'H', 0, 'i', 0}), "Hi"},  // odd last byte ignored
      {"surrogate pair", body(2, {0xD8, 0x3D, 0xDE, 0x00}), "\U0001F600"},
      {"lone surrogate", body(2, {0xD8, 0x3D, 0, 'x'}), "\uFFFDx"},
      {"utf-8", body(3, {0xC3, 0xA9}), "\u00E9"},
      {"bad utf-8", body(3, {'a', 0xC3}), "a\uFFFD"},
      {"bom only trimmed", body(3, {0xEF, 0xBB, 0xBF, 'x'}), "x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tags_of(id3_tag(3, id3_frame(3, "TIT2", c.body))).title, c.title) << c.name;
}

TEST(Id3Frames, Version22IsTranslated) {
  ByteVec f = id3_text(2, "TT2", "Old");
  append(f, id3_frame(2, "XYZ", text_body("unknown")));  // left out, the rest still read
  ByteVec pic{0, 'j', 'p', 'g', 3};
  append(pic, "d");
  pic.push_back(0);
  append(pic, ByteVec{0xFF, 0xD8, 0xFF});
  append(f, id3_frame(2, "PIC", pic));
  append(f, id3_text(2, "TP1", "Artist"));
  auto frames = parse_id3v2_frames(id3_tag(2, f));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].id, "TIT2");
  EXPECT_EQ(frames[1].id, "APIC");
  EXPECT_EQ(frames[2].id, "TPE1");
  TagSet t = tags_from_id3_frames(frames);
  EXPECT_EQ(t.title, "Old");
  EXPECT_EQ(t.artist, "Artist");
  ASSERT_TRUE(t.cover);
  EXPECT_EQ(t.cover->mime, "image/jpeg");
  EXPECT_EQ(t.cover->data, (ByteVec{0xFF, 0xD8, 0xFF}));

  ByteVec png_pic{0, 'P', 'n', 'G', 0, 0, 0x89, 'P'};
  TagSet p = tags_of(id3_tag(2, id3_frame(2, "PIC", png_pic)));
  ASSERT_TRUE(p.cover);
  EXPECT_EQ(p.cover->mime, "image/png");
  EXPECT_EQ(p.cover->data, (ByteVec{0x89, 'P'}));
}

TEST(Id3Frames, Version22FramesTakeTheStandardsIds) {
  // Every frame of the 2.2 standard (and iTunes' additions) becomes its 2.3 frame with
  // its body as it was; LNK names the linked frame by its new id.
  struct Case {
    const char* v22;
    const char* v23;
    ByteVec body;
    ByteVec want;
  } cases[] = {
      {"TEN", "TENC", text_body("LAME"), text_body("LAME")},
      {"TT3", "TIT3", text_body("Sub"), text_body("Sub")},
      {"TBP", "TBPM", text_body("120"), text_body("120")},
      {"TOR", "TORY", text_body("1975"), text_body("1975")},
      {"POP", "POPM", bytes(std::string("a@b.c\0\xC4\x00\x01", 9)), bytes(std::string("a@b.c\0\xC4\x00\x01", 9))},
      {"UFI", "UFID", bytes(std::string("owner\0id-1", 10)), bytes(std::string("owner\0id-1", 10))},
      {"IPL", "IPLS", text_body(std::string("mix\0Bo", 6)), text_body(std::string("mix\0Bo", 6))},
      {"TCP", "TCMP", text_body("1"), text_body("1")},
      {"WXX", "WXXX", bytes(std::string("\0d\0http://x", 11)), bytes(std::string("\0d\0http://x", 11))},
      {"LNK", "LINK", bytes("TT2http://x/\0"), bytes("TIT2http://x/\0")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v22);
    auto frames = parse_id3v2_frames(id3_tag(2, id3_frame(2, c.v22, c.body)));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, c.v23);
    EXPECT_EQ(frames[0].body, c.want);
  }
  // No 2.3 counterpart: the encrypted meta frame, a link to an unknown frame, an
  // unknown id. Left out, the frames after them read.
  ByteVec f = id3_frame(2, "CRM", bytes("owner\0x\0data"));
  append(f, id3_frame(2, "LNK", bytes("XYZhttp://x/")));
  append(f, id3_frame(2, "QQQ", text_body("?")));
  append(f, id3_text(2, "TT2", "After"));
  auto frames = parse_id3v2_frames(id3_tag(2, f));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].id, "TIT2");
}

TEST(Id3Frames, PlainFrameSizesInVersion24) {
  // iTunes wrote version 2.4 tags with plain 32-bit frame sizes: a frame of 128 bytes
  // or more then has a size that only lines up with the next frame when read plainly.
  const std::string comment(300, 'c');
  ByteVec comm{0, 'e', 'n', 'g', 0};
  append(comm, comment);
  ByteVec itunes = id3_text(3, "TIT2", "Title");  // version 3 frames: plain sizes
  append(itunes, id3_frame(3, "COMM", comm));
  append(itunes, id3_text(3, "TENC", "iTunes 12.1"));
  append(itunes, txxx(3, "BARCODE", "0123"));
  ByteVec last_big = id3_text(3, "TIT2", "Title");
  append(last_big, id3_frame(3, "COMM", comm));  // the last frame, padding after it
  ByteVec proper = id3_text(4, "TIT2", "Title");  // syncsafe sizes, as the format has them
  append(proper, id3_frame(4, "COMM", comm));
  append(proper, id3_text(4, "TENC", "iTunes 12.1"));
  append(proper, txxx(4, "BARCODE", "0123"));
  struct Case {
    const char* name;
    ByteVec tag;
    std::vector<std::string> ids;
  } cases[] = {
      {"plain sizes", id3_tag(4, itunes), {"TIT2", "COMM", "TENC", "TXXX"}},
      {"plain sizes then padding", id3_tag(4, last_big, 0, 64), {"TIT2", "COMM"}},
      {"plain sizes, the last frame ending the tag", id3_tag(4, last_big), {"TIT2", "COMM"}},
      {"syncsafe sizes", id3_tag(4, proper), {"TIT2", "COMM", "TENC", "TXXX"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto frames = parse_id3v2_frames(c.tag);
    std::vector<std::string> ids;
    for (const auto& f : frames) ids.push_back(f.id);
    EXPECT_EQ(ids, c.ids);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[1].body, comm);
  }
  EXPECT_EQ(tags_of(id3_tag(4, itunes)).upc, "0123");
}

TEST(Id3Frames, ChaptersEmbedFrames) {
  // A CHAP and a CTOC of a version 2.4 tag: their frames (syncsafe sizes, UTF-8) are
  // read like the tag's own; the bodies keep what comes before them.
  ByteVec chap_head = bytes(std::string("ch0\0", 4));
  for (std::uint32_t v : {0u, 1000u, 0xFFFFFFFFu, 0xFFFFFFFFu}) put_u32_be(chap_head, v);
  const std::string long_title(200, 't');
  ByteVec chap = chap_head;
  append(chap, id3_text(4, "TIT2", long_title));
  append(chap, id3_text(4, "TIT3", "Sub"));
  ByteVec toc_head = bytes(std::string("toc\0\x03\x02" "ch0\0ch1\0", 14));
  ByteVec toc = toc_head;
  append(toc, id3_text(4, "TIT2", "Contents"));
  ByteVec f = id3_frame(4, "CTOC", toc);
  append(f, id3_frame(4, "CHAP", chap));
  append(f, id3_frame(4, "CHAP", bytes(std::string("cut\0\0\0", 6))));  // ends before its times
  append(f, id3_text(4, "TIT2", "Tag title"));
  auto frames = parse_id3v2_frames(id3_tag(4, f));
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].body, toc_head);
  ASSERT_EQ(frames[0].embedded.size(), 1u);
  EXPECT_EQ(frames[0].embedded[0].body, text_body("Contents"));
  EXPECT_EQ(frames[1].body, chap_head);
  ASSERT_EQ(frames[1].embedded.size(), 2u);
  EXPECT_EQ(frames[1].embedded[0].id, "TIT2");
  EXPECT_EQ(frames[1].embedded[0].body, text_body(long_title));
  EXPECT_EQ(frames[1].embedded[1].body, text_body("Sub"));
  EXPECT_EQ(frames[2].body, bytes(std::string("cut\0\0\0", 6)));
  EXPECT_TRUE(frames[2].embedded.empty());
  // A chapter's title is not the song's.
  EXPECT_EQ(tags_from_id3_frames(frames).title, "Tag title");
}

TEST(Id3Frames, FrontCoverPreferred) {
  ByteVec f = apic(3, "image/png", 0, {1, 2});
  append(f, apic(3, "image/JPEG", 3, {3, 4}));
  TagSet t = tags_of(id3_tag(3, f));
  ASSERT_TRUE(t.cover);
  EXPECT_EQ(t.cover->data, (ByteVec{3, 4}));
  EXPECT_EQ(t.cover->mime, "image/jpeg");
  // Without a type-3 picture the first one is taken; its MIME by the text.
  TagSet u = tags_of(id3_tag(3, apic(3, "IMAGE/PNG", 4, {7})));
  ASSERT_TRUE(u.cover);
  EXPECT_EQ(u.cover->mime, "image/png");
  // A picture without data is no cover.
  EXPECT_FALSE(tags_of(id3_tag(3, apic(3, "image/png", 3, {}))).cover);
}

TEST(Id3Frames, PictureDescriptionInUtf16) {
  ByteVec b{1};
  append(b, "image/png");
  b.push_back(0);
  b.push_back(3);
  append(b, ByteVec{0xFF, 0xFE, 'd', 0, 0, 0});  // description "d" and its 00 00
  append(b, ByteVec{0x00, 0x89, 0x50});          // data may start with a zero byte
  const std::vector<Id3Frame> frames{Id3Frame{"APIC", b}};
  auto pics = apic_pictures(frames);  // the pictures point into the frames
  ASSERT_EQ(pics.size(), 1u);
  EXPECT_EQ(ByteVec(pics[0].data.begin(), pics[0].data.end()), (ByteVec{0x00, 0x89, 0x50}));
}

TEST(Id3Frames, DamagedTagsEndTheListQuietly) {
  ByteVec f = id3_text(3, "TIT2", "Kept");
  ByteVec cut = id3_text(3, "TPE1", "Cut short");
  cut.resize(cut.size() - 3);
  append(f, cut);
  auto frames = parse_id3v2_frames(id3_tag(3, f));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].id, "TIT2");

  ByteVec pad = id3_text(3, "TIT2", "Kept");
  ByteVec after = id3_text(3, "TPE1", "After padding");
  ByteVec with_pad = pad;
  with_pad.push_back(0);
  append(with_pad, after);
  EXPECT_EQ(parse_id3v2_frames(id3_tag(3, with_pad)).size(), 1u);

  ByteVec bad_id = id3_text(3, "TIT2", "Kept");
  append(bad_id, id3_text(3, "Tpe1", "lower case id"));
  append(bad_id, id3_text(3, "TALB", "never reached"));
  EXPECT_EQ(parse_id3v2_frames(id3_tag(3, bad_id)).size(), 1u);

  // A size that claims past the given bytes is cut to them.
  ByteVec whole = id3_tag(3, id3_text(3, "TIT2", "Short"));
  whole[9] = 0x7F;
  EXPECT_EQ(parse_id3v2_frames(whole).size(), 1u);
  // Only the header.
  EXPECT_TRUE(parse_id3v2_frames(id3_tag(3, {})).empty());
}

TEST(Id3Frames, ExtendedHeadersAreSkipped) {
  ByteVec ext23;
  put_u32_be(ext23, 6);
  ext23.insert(ext23.end(), 6, 0);
  append(ext23, id3_text(3, "TIT2", "Three"));
  EXPECT_EQ(tags_of(id3_tag(3, ext23, 0x40)).title, "Three");

  ByteVec ext24;
  put_syncsafe(ext24, 6);
  ext24.push_back(1);
  ext24.push_back(0);
  append(ext24, id3_text(4, "TIT2", "Four"));
  EXPECT_EQ(tags_of(id3_tag(4, ext24, 0x40)).title, "Four");
}

TEST(Id3Frames, EncryptedAndGroupedFrames) {
  ByteVec f = id3_frame(3, "TIT2", text_body("secret"), 0x40);
  ByteVec grouped{0x07};
  append(grouped, text_body("Grouped"));
  append(f, id3_frame(3, "TPE1", grouped, 0x20));
  TagSet t = tags_of(id3_tag(3, f));
  EXPECT_EQ(t.title, "");
  EXPECT_EQ(t.artist, "Grouped");

  ByteVec g = id3_frame(4, "TIT2", text_body("secret"), 0x04);
  ByteVec grouped_dli{0x07};
  put_syncsafe(grouped_dli, 8);
  append(grouped_dli, text_body("Grouped"));
  append(g, id3_frame(4, "TPE1", grouped_dli, 0x41));
  TagSet u = tags_of(id3_tag(4, g));
  EXPECT_EQ(u.title, "");
  EXPECT_EQ(u.artist, "Grouped");
}

TEST(Id3Frames, EncryptedFramesAreKeptAsStored) {
  // Version 2.3: both flag bytes and the body as they are (method byte, data).
  ByteVec sealed{0x80, 1, 2, 0xFF, 0x00};
  ByteVec v23 = id3_frame(3, "COMM", sealed, 0x40);
  v23[8] = 0x20;  // read-only
  auto frames = parse_id3v2_frames(id3_tag(3, v23));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].flags, (std::array<std::uint8_t, 2>{0x20, 0x40}));
  EXPECT_EQ(frames[0].body, sealed);
  EXPECT_TRUE(frames[0].encrypted());
  // Version 2.4 (grouped, encrypted, unsynchronised, with a data length, compressed):
  // as a 2.3 frame lays it out, decompressed size, method and group byte first.
  ByteVec v24_body{0x09, 0x80};
  put_syncsafe(v24_body, 300);
  append(v24_body, ByteVec{5, 0xFF, 0x00, 6});
  ByteVec v24 = id3_frame(4, "PRIV", v24_body, 0x4F);
  v24[8] = 0x40;  // tag alter preservation
  frames = parse_id3v2_frames(id3_tag(4, v24));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].flags, (std::array<std::uint8_t, 2>{0x80, 0xE0}));
  EXPECT_EQ(frames[0].body, (ByteVec{0, 0, 1, 44, 0x80, 0x09, 5, 0xFF, 6}));
  // Compressed without its data length, which version 2.3 could not describe: left out.
  EXPECT_TRUE(parse_id3v2_frames(id3_tag(4, id3_frame(4, "PRIV", ByteVec{0x80, 1}, 0x0C))).empty());
  // Nothing is read from an encrypted frame, whatever its id.
  ByteVec all = id3_frame(3, "TXXX", ByteVec{3, 'B', 'A', 'R', 'C', 'O', 'D', 'E', 0, '1'}, 0x40);
  append(all, id3_frame(3, "APIC", ByteVec{0, 'x', 0, 3, 0, 1}, 0x40));
  append(all, id3_frame(3, "TCON", text_body("Jazz"), 0x40));
  EXPECT_EQ(tags_of(id3_tag(3, all)), TagSet{});
}

TEST(Id3Frames, CompressedFramesInflate) {
  ByteVec text = text_body("Compressed title");
  ByteVec v23;
  put_u32_be(v23, static_cast<std::uint32_t>(text.size()));
  append(v23, zlib_compress(text));
  EXPECT_EQ(tags_of(id3_tag(3, id3_frame(3, "TIT2", v23, 0x80))).title, "Compressed title");

  // Compressed and grouped: the group byte sits between the size and the stream.
  ByteVec v23g;
  put_u32_be(v23g, static_cast<std::uint32_t>(text.size()));
  v23g.push_back(0x09);
  append(v23g, zlib_compress(text));
  EXPECT_EQ(tags_of(id3_tag(3, id3_frame(3, "TIT2", v23g, 0xA0))).title, "Compressed title");

  ByteVec v24;
  put_syncsafe(v24, static_cast<std::uint32_t>(text.size()));
  append(v24, zlib_compress(text));
  EXPECT_EQ(tags_of(id3_tag(4, id3_frame(4, "TIT2", v24, 0x09))).title, "Compressed title");
  EXPECT_EQ(tags_of(id3_tag(4, id3_frame(4, "TIT2", zlib_compress(text), 0x08))).title, "Compressed title");

  // Not a zlib stream: left out, the next frame is read.
  ByteVec junk;
  put_u32_be(junk, 5);
  append(junk, "not zlib");
  ByteVec f = id3_frame(3, "TIT2", junk, 0x80);
  append(f, id3_text(3, "TPE1", "Next"));
  TagSet t = tags_of(id3_tag(3, f));
  EXPECT_EQ(t.title, "");
  EXPECT_EQ(t.artist, "Next");
}

TEST(Id3Frames, InflationIsCapped) {
  // A small frame that inflates to 8 MiB but declares 16 bytes: dropped, not read.
  ByteVec big(8u << 20, 'a');
  big[0] = 3;
  ByteVec bomb;
  put_u32_be(bomb, 16);
  append(bomb, zlib_compress(big));
  ByteVec f = id3_frame(3, "TIT2", bomb, 0x80);
  append(f, id3_text(3, "TPE1", "After"));
  TagSet t = tags_of(id3_tag(3, f));
  EXPECT_EQ(t.title, "");
  EXPECT_EQ(t.artist, "After");

  // A declared size above the hard limit is dropped without inflating.
  ByteVec huge;
  put_u32_be(huge, static_cast<std::uint32_t>(id3_inflate_limit + 1));
  append(huge, zlib_compress(text_body("x")));
  EXPECT_TRUE(tags_of(id3_tag(3, id3_frame(3, "TIT2", huge, 0x80))).title.empty());

  // Version 4 without a data-length indicator: the hard limit applies.
  ByteVec over(id3_inflate_limit + 1, 'b');
  over[0] = 3;
  EXPECT_TRUE(tags_of(id3_tag(4, id3_frame(4, "TIT2", zlib_compress(over), 0x08))).title.empty());
}

TEST(Id3Frames, TagSizeFromHeader) {
  ByteVec h{'I', 'D', '3', 4, 0, 0x10, 0, 0, 0x01, 0x7F};
  EXPECT_EQ(id3v2_tag_size(h), 10u + 255u + 10u);
  h[5] = 0;
  EXPECT_EQ(id3v2_tag_size(h), 10u + 255u);
  h[3] = 3;
  h[5] = 0x10;  // the footer exists only in version 4
  EXPECT_EQ(id3v2_tag_size(h), 10u + 255u);
  h[3] = 5;
  EXPECT_EQ(id3v2_tag_size(h), 0u);
}

}  // namespace
}  // namespace zavrin
