// The ID3v2.3 tag builder: byte layout, encodings, which old frames are kept, and
// that the reader gets back what was written.
#include <gtest/gtest.h>

#include "save_fixtures.h"
#include "support/tag_set_builder.h"
#include "tags/id3/read.h"
#include "tags/id3/write.h"

#include <optional>

namespace zavrin {
namespace {

using namespace std::string_literals;

using save_test::Bytes;

Bytes tag_of(const TagSet& t, const std::vector<Id3Frame>& old = {}) {
  auto r = build_id3v2_tag(t, old);
  EXPECT_TRUE(r.ok());
  return r.ok() ? r.value() : Bytes{};
}

// The frames of a built tag, as the reader splits them.
std::vector<Id3Frame> frames_of(const Bytes& tag) { return parse_id3v2_frames(tag); }

const Id3Frame* find(const std::vector<Id3Frame>& fs, const std::string& id) {
  for (const auto& f : fs)
    if (f.id == id) return &f;
  return nullptr;
}

Bytes body(std::initializer_list<int> bytes) {
  Bytes b;
  for (int x : bytes) b.push_back(static_cast<std::uint8_t>(x));
  return b;
}
Bytes with_text(Bytes head, std::string_view s) {
  head.insert(head.end(), s.begin(), s.end());
  return head;
}

TEST(BuildId3, EmptyTagIsTheTenByteHeader) {
  EXPECT_EQ(tag_of(TagSet{}), (Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}));
}

TEST(BuildId3, TextEncodings) {
  struct Case {
    const char* text;
    Bytes want_body;
  } cases[] = {
      {"Caf\u00e9", body({0, 'C', 'a', 'f', 0xE9})},
      {"\u0416", body({1, 0xFF, 0xFE, 0x16, 0x04})},
      {"\U0001F3B5", body({1, 0xFF, 0xFE, 0x3C, 0xD8, 0xB5, 0xDF})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TagSet t;
    t.title = c.text;
    auto fs = frames_of(tag_of(t));
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].id, "TIT2");
    EXPECT_EQ(fs[0].body, c.want_body);
  }
  // A TXXX with a value beyond Latin-1 puts both strings in UTF-16, each with its mark.
  EXPECT_EQ(id3_txxx_frame("FEATURING", "\u0451"),
            save_test::cat({body({'T', 'X', 'X', 'X', 0, 0, 0, 27, 0, 0, 1, 0xFF, 0xFE}),
                            body({'F', 0, 'E', 0, 'A', 0, 'T', 0, 'U', 0, 'R', 0, 'I', 0, 'N', 0, 'G', 0}),
                            body({0, 0, 0xFF, 0xFE, 0x51, 0x04})}));
}

TEST(BuildId3, NewFramesInOrderAndNumberPairs) {
  TagSet t = test::full_tag_set();
  t.discTotal = 0;  // a disc number alone
  auto fs = frames_of(tag_of(t));
  std::vector<std::string> ids;
  for (const auto& f : fs) ids.push_back(f.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"TIT2", "TPE1", "TPE2", "TALB", "TYER", "TCON", "TRCK", "TPOS", "TCOM",
                                           "TSRC", "TPUB", "TCOP", "TXXX", "TXXX", "TXXX", "TXXX", "APIC"}));
  EXPECT_EQ(find(fs, "TRCK")->body, with_text({0}, "7/9"));
  EXPECT_EQ(find(fs, "TPOS")->body, with_text({0}, "2"));
  EXPECT_EQ(find(fs, "TCOP")->body, with_text({0}, "2024 Low Tide"));
  EXPECT_EQ(find(fs, "APIC")->body,
            save_test::cat({with_text({0}, "image/jpeg"), body({0, 3, 0, 0xFF, 0xD8, 0xFF, 0xE0})}));

  TagSet no_track;
  no_track.trackTotal = 12;
  EXPECT_EQ(tag_of(no_track).size(), 10u);  // a total without a number writes no TRCK
}

TEST(BuildId3, OldFramesKeptDroppedOrReencoded) {
  std::vector<Id3Frame> old{
      {"COMM", with_text(body({0, 'e', 'n', 'g', 0}), "plain")},        // kept byte for byte
      {"TXXX", with_text(body({1, 0xFF, 0xFE, 'r', 0, 0, 0, 0xFF, 0xFE}), "")},  // encoding 1: kept
      {"TXXX", with_text(body({3}), std::string(" barcode \0old", 13))},  // managed: dropped
      {"TPE3", with_text(body({3}), std::string("A\0B", 3))},            // UTF-8 values joined
      {"COMM", with_text(body({3, 'd', 'e', 'u'}), std::string("d\xC3\xA9sc\0t\xD0\x96", 10))},
      {"TDRL", with_text(body({0}), "2020")},                           // 2.4 only: dropped
      {"APIC", body({0, 'x', 0, 3, 0, 9})},                             // managed: dropped
      {"PRIV", body({3, 1, 2})},                                        // no encoding: kept
      {"TIT2", with_text(body({0}), "old title")},                       // managed: dropped
  };
  TagSet t;
  t.title = "New";
  auto fs = frames_of(tag_of(t, old));
  std::vector<std::string> ids;
  for (const auto& f : fs) ids.push_back(f.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"COMM", "TXXX", "TPE3", "COMM", "PRIV", "TIT2"}));
  EXPECT_EQ(fs[0].body, old[0].body);
  EXPECT_EQ(fs[1].body, old[1].body);
  EXPECT_EQ(fs[2].body, with_text({0}, "A/B"));
  // Re-encoded comment: language kept, "désc" and "tЖ" in UTF-16 (Ж is not Latin-1).
  EXPECT_EQ(fs[3].body[0], 1);
  EXPECT_EQ(Bytes(fs[3].body.begin() + 1, fs[3].body.begin() + 4), body({'d', 'e', 'u'}));
  EXPECT_EQ(decode_id3_text(1, std::span<const std::uint8_t>(fs[3].body).subspan(4, 10)), "d\u00e9sc");
  EXPECT_EQ(fs[4].body, old[7].body);
  EXPECT_EQ(fs[5].body, with_text({0}, "New"));
}

TEST(BuildId3, ACleanAdvisoryStaysWhileTheTrackIsNotExplicit) {
  const Id3Frame clean{"TXXX", with_text(body({0}), std::string("ITUNESADVISORY\0" "2", 16))};
  const Id3Frame marked{"TXXX", with_text(body({0}), std::string("iTunesAdvisory\0" "1", 16))};
  TagSet t;
  // Not explicit: the clean mark stays byte for byte; an old explicit mark goes.
  auto fs = frames_of(tag_of(t, {clean, marked}));
  ASSERT_EQ(fs.size(), 1u);
  EXPECT_EQ(fs[0], clean);
  EXPECT_FALSE(tags_from_id3_frames(fs).explicit_);
  // Explicit: the explicit mark takes the clean mark's place.
  t.explicit_ = true;
  fs = frames_of(tag_of(t, {clean}));
  ASSERT_EQ(fs.size(), 1u);
  EXPECT_EQ(decode_txxx(fs[0].body), (std::pair<std::string, std::string>{"ITUNESADVISORY", "1"}));
  EXPECT_TRUE(tags_from_id3_frames(fs).explicit_);
}

// The bytes of the one old frame kept from `old` (as the new tag holds them).
Bytes kept_frame(const Id3Frame& old) {
  const Bytes tag = tag_of(TagSet{}, {old});
  return Bytes(tag.begin() + 10, tag.end());
}

TEST(BuildId3, TextsInEncodingsVersion23LacksAreReencoded) {
  // UTF-8 (3) and UTF-16BE (2) become ISO-8859-1 where every character fits, else
  // UTF-16 with a byte-order mark; what is not text stays as it was.
  struct Case {
    const char* name;
    Id3Frame old;
    Bytes want_body;
  } cases[] = {
      {"WXXX", {"WXXX", with_text(body({3}), "d\xC3\xA9\0http://x/\xC3"s)},
       with_text(body({0, 'd', 0xE9, 0}), "http://x/\xC3")},
      {"WXXX in UTF-16BE", {"WXXX", with_text(body({2, 0x04, 0x16, 0, 0}), "http://x")},
       with_text(body({1, 0xFF, 0xFE, 0x16, 0x04, 0, 0}), "http://x")},
      {"GEOB", {"GEOB", with_text(body({3}), "app/x\0f\xD0\x96\0d\0\x00\xFF"s)},
       save_test::cat({with_text(body({1}), "app/x\0"s), body({0xFF, 0xFE, 'f', 0, 0x16, 0x04, 0, 0}),
                       body({0xFF, 0xFE, 'd', 0, 0, 0, 0x00, 0xFF})})},
      {"GEOB without its texts", {"GEOB", body({3, 'a', 0})}, body({0, 'a', 0, 0, 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kept_frame(c.old), id3_frame(c.old.id, c.want_body));
  }
}

TEST(BuildId3, ChaptersTakeVersion23Frames) {
  // What a CHAP embeds gets 2.3's sizes and encodings, its title included (the tag's
  // own TIT2 is replaced, a chapter's is not); the part before them stays.
  Bytes head = with_text({}, "ch0\0\0\0\0\0\0\0\x03\xE8\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s);
  Id3Frame chap{"CHAP", head, {}, {}};
  chap.embedded = {{"TIT2", with_text(body({3}), std::string(130, 'x') + "\xD0\x96"), {}, {}},
                   {"WXXX", with_text(body({3}), "\0http://x"s), {}, {}}};
  Id3Frame toc{"CTOC", with_text({}, "toc\0\x03\x01" "ch0\0"s), {}, {}};
  toc.embedded = {{"TIT2", with_text(body({3}), "Contents"), {}, {}}};
  const auto fs = frames_of(tag_of(TagSet{}, {toc, chap}));
  ASSERT_EQ(fs.size(), 2u);
  EXPECT_EQ(fs[0].body, toc.body);
  ASSERT_EQ(fs[0].embedded.size(), 1u);
  EXPECT_EQ(fs[0].embedded[0].body, with_text({0}, "Contents"));
  EXPECT_EQ(fs[1].body, head);
  ASSERT_EQ(fs[1].embedded.size(), 2u);
  EXPECT_EQ(fs[1].embedded[0].body, save_test::cat({body({1, 0xFF, 0xFE}), utf16le_bytes(std::string(130, 'x') + "\u0416")}));
  EXPECT_EQ(fs[1].embedded[1].body, with_text({0, 0}, "http://x"));
  // In 2.3 form: the CHAP's body holds the head and 2.3 frames, plain sizes.
  const Bytes written = kept_frame(chap);
  const Bytes title = id3_text_frame("TIT2", std::string(130, 'x') + "\u0416");
  EXPECT_EQ(Bytes(written.begin() + 10 + 20, written.begin() + 10 + 20 + title.size()), title);
}

TEST(BuildId3, EncryptedFramesKeptAsStored) {
  Id3Frame sealed{"COMM", body({0x80, 1, 2, 3}), {}, {0x20, 0x40}};
  EXPECT_EQ(kept_frame(sealed), body({'C', 'O', 'M', 'M', 0, 0, 0, 4, 0x20, 0x40, 0x80, 1, 2, 3}));
  Id3Frame registration{"ENCR", with_text({}, "http://x\0\x80key"s), {}, {}};
  EXPECT_EQ(kept_frame(registration), id3_frame("ENCR", registration.body));
  // One the new frames replace goes like any frame of its id.
  EXPECT_EQ(kept_frame({"TIT2", body({0x80, 1}), {}, {0, 0x40}}), Bytes{});
}

TEST(BuildId3, InvolvedPeopleBesideTheProducers) {
  // The producers are written as the PRODUCER text; every other role stays, in one
  // IPLS frame (version 2.3 has no TIPL), in the old bytes where nothing is taken out.
  const Bytes latin = with_text(body({0}), "engineer\0Bob\0mastering\0Cy\0"s);
  struct Case {
    const char* name;
    std::vector<Id3Frame> old;
    std::optional<Bytes> want_body;
  } cases[] = {
      {"no producer, as stored", {{"IPLS", latin, {}, {}}}, latin},
      {"TIPL becomes IPLS", {{"TIPL", latin, {}, {}}}, latin},
      {"producers taken out",
       {{"TIPL", with_text(body({3}), "Producer\0Ann\0mix\0B\xC3\xB8" "b\0co-producer\0Cy"s), {}, {}}},
       with_text(body({0}), "mix\0B\xF8" "b\0"s)},
      {"a name beyond Latin-1",
       {{"TIPL", with_text(body({3}), "mix\0\xD0\x96"s), {}, {}}},
       save_test::cat({body({1, 0xFF, 0xFE, 'm', 0, 'i', 0, 'x', 0, 0, 0}), body({0xFF, 0xFE, 0x16, 0x04, 0, 0})})},
      {"two frames, one IPLS",
       {{"IPLS", latin, {}, {}}, {"TIPL", with_text(body({0}), "producer\0Ann\0mix\0Di"s), {}, {}}},
       with_text(body({0}), "engineer\0Bob\0mastering\0Cy\0mix\0Di\0"s)},
      {"only producers", {{"IPLS", with_text(body({0}), "producer\0Ann"s), {}, {}}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TagSet t;
    t.producers = "P One";
    const auto fs = frames_of(tag_of(t, c.old));
    std::vector<Id3Frame> people;
    for (const auto& f : fs)
      if (f.id == "IPLS" || f.id == "TIPL") people.push_back(f);
    if (c.want_body) {
      ASSERT_EQ(people.size(), 1u);
      EXPECT_EQ(people[0].id, "IPLS");
      EXPECT_EQ(people[0].body, *c.want_body);
    } else {
      EXPECT_TRUE(people.empty());
    }
    EXPECT_EQ(tags_from_id3_frames(fs).producers, "P One");
  }
}

TEST(BuildId3, DatesStayWithTheirYearAndTheOriginalYearStays) {
  auto text = [](const char* id, const char* v) { return Id3Frame{id, with_text(body({0}), v), {}, {}}; };
  const std::vector<Id3Frame> v23{text("TYER", "2024"), text("TDAT", "0105"), text("TIME", "1030"),
                                  text("TRDA", "May 1st"), text("TORY", "1975")};
  const std::vector<Id3Frame> v24{text("TDRC", "2024-05-01T10:30:15"), text("TDOR", "1975-03-02")};
  struct Case {
    const char* name;
    const std::vector<Id3Frame>& old;
    const char* year;
    std::vector<std::pair<std::string, std::string>> want;  // the date frames written
  } cases[] = {
      {"year unchanged", v23, "2024",
       {{"TDAT", "0105"}, {"TIME", "1030"}, {"TRDA", "May 1st"}, {"TORY", "1975"}, {"TYER", "2024"}}},
      {"year changed", v23, "2025", {{"TORY", "1975"}, {"TYER", "2025"}}},
      {"no year", v23, "", {}},
      {"v2.4, year unchanged", v24, "2024", {{"TDAT", "0105"}, {"TIME", "1030"}, {"TORY", "1975"}, {"TYER", "2024"}}},
      {"v2.4, year changed", v24, "1999", {{"TORY", "1975"}, {"TYER", "1999"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TagSet t;
    t.year = c.year;
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& f : frames_of(tag_of(t, c.old))) got.emplace_back(f.id, id3_text_value({f}, f.id));
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(tags_from_id3_frames(frames_of(tag_of(t, c.old))).year, c.year);
  }
}

TEST(BuildId3, ValuesAnId3TagCannotHold) {
  TagSet t = test::full_tag_set();
  EXPECT_TRUE(id3_unstorable_fields(t).empty());
  t.title = "A\0B"s;
  t.label = "\0"s;
  EXPECT_EQ(id3_unstorable_fields(t), (std::vector<std::string>{"title", "label"}));
}

TEST(BuildId3, ReadsBackAsWritten) {
  TagSet t = test::full_tag_set();
  t.title = "Ж Song (feat. Ada)";
  t.artist = "A/B";
  TagSet back = normalize_tags(tags_from_id3_frames(frames_of(tag_of(t))));
  EXPECT_TRUE(changed_fields(t, back).empty()) << join_keys(changed_fields(t, back));
}

TEST(Id3Genre, NumericGenresAsTheReaderKeepsThem) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"17", "Rock"},           {"(17)", "Rock"},    {"(13)Indie Pop", "Indie Pop"},
               {"(17)(13)", "Pop"},      {"(200)", "(200)"},   {"200", "200"},
               {"Electronic", "Electronic"}, {"", ""},         {"R&B", "R&B"}};
  for (const auto& c : cases) EXPECT_EQ(id3_genre_as_read(c.in), c.out) << c.in;
}

TEST(Latin1, BytesAndQuestionMarks) {
  EXPECT_EQ(latin1_bytes("image/png"), with_text({}, "image/png"));
  EXPECT_EQ(latin1_bytes("\u00e9"), body({0xE9}));
  EXPECT_EQ(latin1_or_question("\u017dofia \u00e9\U0001F3B5"), with_text({}, "?ofia \xE9?"));
}

}  // namespace
}  // namespace zavrin
