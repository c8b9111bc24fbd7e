// Reading without picture bytes (what the intake does for every song) must give the
// very tags a whole read gives, with a cover that is a non-empty start of the real
// one exactly when the real one is non-empty; and the intake's cover must be the
// whole picture of the first song in track order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "id3_build.h"
#include "read_fixture.h"
#include "tags/intake.h"
#include "tags/tagset.h"

namespace zavrin::test {
namespace {

// The i >> 8 term moves the run on by one every 256 bytes, so data taken from the wrong offset
// does not compare equal. With seed 3, byte 0 is 3 and byte 256 is 4.
ByteVec pattern(std::size_t n, std::uint8_t seed) {
  ByteVec out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
  return out;
}

// Lays out the frame body as encoding, type name, picture type, description and data. The
// description is written as given, so a caller using a two-byte encoding must pass it in that
// form.
ByteVec apic_with(int version, std::uint8_t type, std::string_view desc, const ByteVec& data,
                  std::uint8_t format_flags = 0, std::uint8_t encoding = 0) {
  ByteVec b{encoding};
  append(b, "image/png");
  b.push_back(0);
  b.push_back(type);
  append(b, desc);
  b.push_back(0);
  // Encodings 1 and 2 are UTF-16, whose closing zero takes two bytes. With only one, the first
  // picture byte would be read as part of the description.
  if (encoding == 1 || encoding == 2) b.push_back(0);
  append(b, data);
  return id3_frame(version, "APIC", b, format_flags);
}

// Reads one open file twice, with and without picture bytes, and compares the results. Its ASSERTs
// leave only this function, so a caller's loop goes on to the next case, and the trace names the
// file that failed.
void expect_same_without_pictures(const std::filesystem::path& path, std::string_view format) {
  SCOPED_TRACE(path.filename().string());
  auto song = open_for_read(path);
  ASSERT_TRUE(song);
  auto whole = read_tags(song->file, song->size, format);
  ReadOptions options;
  options.picture_bytes = false;
  auto light = read_tags(song->file, song->size, format, options);
  ASSERT_EQ(whole.ok(), light.ok());
  // A damaged song may fail, but then both reads must give the same message.
  if (!whole) {
    EXPECT_EQ(whole.error().message, light.error().message);
    return;
  }
  TagSet a = whole->tags, b = light->tags;
  ASSERT_EQ(a.cover.has_value(), b.cover.has_value());
  if (a.cover) {
    EXPECT_EQ(a.cover->mime, b.cover->mime);
    EXPECT_EQ(a.cover->data.empty(), b.cover->data.empty());
    // Checked before std::equal, which walks the light cover's length through the whole one and
    // would run off its end if the light one were longer.
    ASSERT_LE(b.cover->data.size(), a.cover->data.size());
    EXPECT_TRUE(std::equal(b.cover->data.begin(), b.cover->data.end(), a.cover->data.begin()));
  }
  // The covers may rightly differ in length, so they are taken out of these copies before the
  // other fields are compared.
  a.cover.reset();
  b.cover.reset();
  EXPECT_TRUE(changed_fields(a, b).empty()) << join_keys(changed_fields(a, b));
  EXPECT_EQ(whole->duration, light->duration);
  EXPECT_EQ(whole->audio, light->audio);
}

ByteVec text_frames(int v) {
  ByteVec f = id3_text(v, "TIT2", "Song");
  append(f, id3_text(v, "TPE1", "Artist"));
  return f;
}

// Every ID3 case, as a tag in front of an MP3 frame stream.
std::vector<std::pair<std::string, ByteVec>> id3_cases() {
  const ByteVec big = pattern(5000, 3);
  std::vector<std::pair<std::string, ByteVec>> cases;
  for (int v : {3, 4}) {
    const std::string n = "v" + std::to_string(v) + " ";
    ByteVec f = text_frames(v);
    append(f, apic_with(v, 3, "front", big));
    // A text frame behind the picture shows that a read which skips the picture still lands on the
    // next frame.
    append(f, id3_text(v, "TALB", "After the picture"));
    cases.push_back({n + "picture between texts", id3_tag(v, f, 0, 300)});
    // The first picture is of type 0 and the second of type 3, the front cover. The light read
    // must choose between them as the whole read does, although it does not hold all their bytes.
    ByteVec two = apic_with(v, 0, "other", pattern(3000, 9));
    append(two, apic_with(v, 3, "front", big));
    append(two, text_frames(v));
    cases.push_back({n + "front cover second", id3_tag(v, two)});
    // With 4000 bytes of description the picture data starts deep inside the frame, beyond a short
    // look at its beginning.
    ByteVec long_desc = apic_with(v, 3, std::string(4000, 'd'), big);
    append(long_desc, text_frames(v));
    cases.push_back({n + "long description", id3_tag(v, long_desc)});
    // A frame that ends right after its description. The light read must find out that there is no
    // data, and not take description bytes for a picture.
    cases.push_back({n + "no picture bytes", id3_tag(v, apic_with(v, 3, std::string(3000, 'd'), {}))});
    cases.push_back({n + "utf16 description", id3_tag(v, apic_with(v, 3, "", big, 0, 1))});
    ByteVec claims = text_frames(v);
    ByteVec past = apic_with(v, 3, "front", big);
    past.resize(past.size() - 100);  // the frame claims bytes the tag does not hold
    append(claims, past);
    cases.push_back({n + "picture past the tag", id3_tag(v, claims)});
    // The header still states the full size with 1200 bytes gone, so the tag's range runs on into
    // whatever the test puts behind it.
    ByteVec cut_tag = id3_tag(v, f);
    cases.push_back({n + "tag size past the file", ByteVec(cut_tag.begin(), cut_tag.end() - 1200)});
  }
  // iTunes' version 2.4 tags with plain frame sizes (version 2.3 frames).
  ByteVec itunes = text_frames(3);
  // The picture frame's body is 5018 bytes, stored plainly as 00 00 13 9A. No syncsafe size has a
  // byte of 80 or more, so the 9A tells the reader which kind it has.
  append(itunes, apic_with(3, 3, "front", big));
  append(itunes, id3_text(3, "TALB", "After the picture"));
  cases.push_back({"v4 with plain sizes", id3_tag(4, itunes, 0, 100)});
  // In a version 2.3 frame flag 0x20 says that a group byte comes before the content, which moves
  // the picture by one.
  ByteVec grouped = apic_with(3, 3, "front", big, 0x20);
  cases.push_back({"v3 grouped picture", id3_tag(3, grouped)});
  ByteVec unsync = text_frames(3);
  append(unsync, apic_with(3, 3, "front", big));
  // Flag 0x80 in the tag header covers all frames, so places in the decoded tag need not match
  // places in the file.
  cases.push_back({"v3 whole-tag unsynchronisation", id3_tag(3, unsync, 0x80)});
  ByteVec v2 = id3_frame(2, "TT2", text_body("Old"));
  // Version 2.2 has three-letter frame ids and names the image type by three letters with no
  // closing zero.
  ByteVec pic{0};
  append(pic, "PNG");
  pic.push_back(3);
  pic.push_back(0);
  append(pic, big);
  append(v2, id3_frame(2, "PIC", pic));
  cases.push_back({"v2 picture", id3_tag(2, v2)});
  return cases;
}

// Each frame is a 4-byte header and 413 zeros, 417 bytes in all: 144 * 128000 / 44100 rounded
// down. The next header then lies where a frame walk looks for it.
const ByteVec mp3_audio = [] {
  ByteVec a;
  for (int i = 0; i < 20; ++i) {
    const ByteVec frame_head{0xFF, 0xFB, 0x90, 0x64};
    append(a, frame_head);
    a.resize(a.size() + 413, 0);
  }
  return a;
}();

TEST(ReadWithoutPictures, Id3TagsReadAsAWholeRead) {
  TempDir dir;
  int k = 0;
  // Every tag is read in three files: before MP3 audio, doubled before the same audio, and inside
  // a WAV.
  for (const auto& [name, tag] : id3_cases()) {
    SCOPED_TRACE(name);
    ByteVec mp3 = tag;
    append(mp3, mp3_audio);
    expect_same_without_pictures(dir.write(std::to_string(k) + ".mp3", mp3), "mp3");
    // The same tag twice in a row: pictures of both tags count.
    ByteVec twice = tag;
    append(twice, tag);
    append(twice, mp3_audio);
    expect_same_without_pictures(dir.write(std::to_string(k) + "b.mp3", twice), "mp3");
    // In a WAV "id3 " chunk, cut to the chunk's size.
    ByteVec wav;
    append(wav, "RIFF");
    ByteVec body;
    append(body, "WAVEfmt ");
    // 16-bit stereo PCM at 44100 Hz, all little-endian: 10 B1 02 00 is 176400 bytes per second,
    // 44100 times the 4 bytes of a sample pair.
    const ByteVec fmt{16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
    append(body, fmt);
    append(body, "data");
    const ByteVec data_size{8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    append(body, data_size);
    append(body, "id3 ");
    const std::uint32_t n = static_cast<std::uint32_t>(tag.size());
    for (int s = 0; s < 32; s += 8) body.push_back(static_cast<std::uint8_t>(n >> s));
    append(body, tag);
    // Chunks start at even offsets. The pad byte is not part of n but does count in the RIFF size
    // below.
    if (tag.size() % 2) body.push_back(0);
    const std::uint32_t riff = static_cast<std::uint32_t>(body.size());
    for (int s = 0; s < 32; s += 8) wav.push_back(static_cast<std::uint8_t>(riff >> s));
    append(wav, body);
    expect_same_without_pictures(dir.write(std::to_string(k) + ".wav", wav), "wav");
    ++k;
  }
}

// ---- FLAC ----
ByteVec flac_block(std::uint8_t type, const ByteVec& body, bool last) {
  // The top bit of the first byte marks the last block. The size follows in 3 bytes, high byte
  // first, without this 4-byte header: 40000 becomes 00 9C 40.
  ByteVec b{static_cast<std::uint8_t>(type | (last ? 0x80 : 0))};
  b.push_back(static_cast<std::uint8_t>(body.size() >> 16));
  b.push_back(static_cast<std::uint8_t>(body.size() >> 8));
  b.push_back(static_cast<std::uint8_t>(body.size()));
  append(b, body);
  return b;
}

// A claim of 0 or more is stored as the data length in place of the real one, so a block can
// promise more than it holds. The four zeros are width, height, depth and colour count.
ByteVec picture_body(std::uint32_t type, std::string_view desc, const ByteVec& data, std::int64_t claim = -1) {
  ByteVec b;
  put_u32_be(b, type);
  put_u32_be(b, 9);
  append(b, "image/png");
  put_u32_be(b, static_cast<std::uint32_t>(desc.size()));
  append(b, desc);
  for (int i = 0; i < 4; ++i) put_u32_be(b, 0);
  put_u32_be(b, static_cast<std::uint32_t>(claim < 0 ? data.size() : static_cast<std::size_t>(claim)));
  append(b, data);
  return b;
}

// A prefix puts other bytes, such as an ID3 tag, before the "fLaC" mark. Only the blocks passed in
// can carry the last-block bit, so the list must not be empty.
ByteVec flac_file(const std::vector<std::pair<std::uint8_t, ByteVec>>& blocks, const ByteVec& prefix = {}) {
  ByteVec out = prefix;
  append(out, "fLaC");
  // The first 18 bytes of the stream info, without the checksum that normally follows. The last
  // byte sets 100 samples, so the duration is 100 / 44100 seconds.
  ByteVec info(18, 0);
  info[10] = 0x0A;  // 44100 Hz: 0x0AC44
  info[11] = 0xC4;
  info[12] = 0x42;
  info[17] = 100;
  append(out, flac_block(0, info, false));
  for (std::size_t i = 0; i < blocks.size(); ++i)
    append(out, flac_block(blocks[i].first, blocks[i].second, i + 1 == blocks.size()));
  const ByteVec audio{0xFF, 0xF8, 0x69, 0x08, 1, 2, 3};
  append(out, audio);
  return out;
}

TEST(ReadWithoutPictures, FlacReadsAsAWholeRead) {
  TempDir dir;
  const ByteVec big = pattern(40000, 5);  // past the first read window as well
  ByteVec comment;
  const std::string title = "TITLE=Flac song";
  for (std::uint32_t v : {4u, 1u, static_cast<std::uint32_t>(title.size())})
    for (int s = 0; s < 32; s += 8) comment.push_back(static_cast<std::uint8_t>(v >> s));
  // Keeps only the vendor length, 4. The vendor string has to come next, and the item count and
  // title length are written again after it.
  comment.resize(4);
  append(comment, "Zavr");
  for (std::uint32_t v : {1u, static_cast<std::uint32_t>(title.size())})
    for (int s = 0; s < 32; s += 8) comment.push_back(static_cast<std::uint8_t>(v >> s));
  append(comment, title);
  ByteVec id3_front = id3_tag(3, apic_with(3, 3, "front", pattern(6000, 1)));
  // A picture body has 41 bytes besides the description before its data. With 2009 description
  // bytes the length field takes up bytes 2046 to 2049, across the 2048 mark, and with 2007 the
  // data starts exactly at 2048.
  const std::vector<std::pair<std::string, ByteVec>> cases = {
      {"one picture", flac_file({{4, comment}, {6, picture_body(3, "front", big)}, {1, ByteVec(100, 0)}})},
      {"front second", flac_file({{6, picture_body(0, "", pattern(3000, 2))}, {6, picture_body(3, "", big)}, {4, comment}})},
      {"long description", flac_file({{6, picture_body(3, std::string(5000, 'x'), big)}})},
      // The data length field, then the first data byte, right at the end of what a
      // light read looks at first.
      {"data length at the edge", flac_file({{6, picture_body(3, std::string(2009, 'x'), big)}})},
      {"data starts at the edge", flac_file({{6, picture_body(3, std::string(2007, 'x'), big)}})},
      {"no data, long description", flac_file({{6, picture_body(3, std::string(5000, 'x'), {})}})},
      {"data length past the block", flac_file({{6, picture_body(3, "", big, 90000)}})},
      {"id3 picture in front", flac_file({{6, picture_body(3, "", big)}, {4, comment}}, id3_front)},
  };
  int k = 0;
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    expect_same_without_pictures(dir.write(std::to_string(k++) + ".flac", file), "flac");
  }
}

// ---- M4A ----
ByteVec mp4_atom(std::string_view type, const ByteVec& body) {
  ByteVec a;
  put_u32_be(a, static_cast<std::uint32_t>(8 + body.size()));
  append(a, type);
  append(a, body);
  return a;
}
// A size of 1 says that the real one follows the type in 8 bytes. Its upper half is zero here, and
// it counts the 16-byte header.
ByteVec mp4_atom64(std::string_view type, const ByteVec& body) {
  ByteVec a;
  put_u32_be(a, 1);
  append(a, type);
  put_u32_be(a, 0);
  put_u32_be(a, static_cast<std::uint32_t>(16 + body.size()));
  append(a, body);
  return a;
}
// The value starts 16 bytes into the atom, after the header, the type number and four zero bytes.
// Type 1 is UTF-8 text, 13 a JPEG and 14 a PNG.
ByteVec mp4_data(std::uint32_t type, const ByteVec& value) {
  ByteVec b;
  put_u32_be(b, type);
  put_u32_be(b, 0);
  append(b, value);
  return mp4_atom("data", b);
}
ByteVec mp4_text(std::string_view key, std::string_view text) { return mp4_atom(key, mp4_data(1, bytes(text))); }

// Puts the moov before the audio. before_udta goes in ahead of the tags, so a test can make the
// moov large without a large cover.
ByteVec m4a_file(const ByteVec& items, const ByteVec& before_udta = {}) {
  ByteVec mvhd(100, 0);
  mvhd[15] = 0xE8;  // time scale 1000
  mvhd[14] = 0x03;
  mvhd[19] = 0x10;  // length 10000
  mvhd[18] = 0x27;
  ByteVec hdlr(25, 0);
  // The meta atom has 4 bytes of version and flags before its children. Without them the first
  // child would be looked for 4 bytes too early.
  ByteVec meta_body(4, 0);
  append(meta_body, mp4_atom("hdlr", hdlr));
  append(meta_body, mp4_atom("ilst", items));
  ByteVec moov_body = mp4_atom("mvhd", mvhd);
  append(moov_body, before_udta);
  append(moov_body, mp4_atom("udta", mp4_atom("meta", meta_body)));
  ByteVec ftyp = bytes("M4A ");
  ftyp.resize(8, 0);
  append(ftyp, "M4A mp42");
  ByteVec out = mp4_atom("ftyp", ftyp);
  append(out, mp4_atom("moov", moov_body));
  append(out, mp4_atom("mdat", ByteVec(64, 0x11)));
  return out;
}

TEST(ReadWithoutPictures, M4aReadsAsAWholeRead) {
  TempDir dir;
  const ByteVec big = pattern(90000, 7);  // past the size below which a moov is read whole
  const ByteVec title = mp4_text("\xA9nam", "M4a song");
  auto with = [&](std::initializer_list<ByteVec> parts) {
    ByteVec items;
    for (const auto& p : parts) append(items, p);
    return items;
  };
  // One cover atom holding two pictures, each in a data atom of its own and both large enough that
  // skipping them counts.
  ByteVec two_data = mp4_data(13, big);
  append(two_data, mp4_data(14, pattern(70000, 1)));
  const std::vector<std::pair<std::string, ByteVec>> cases = {
      {"cover between texts", m4a_file(with({title, mp4_atom("covr", mp4_data(14, big)), mp4_text("\xA9" "ART", "Artist")}))},
      {"two covers", m4a_file(with({mp4_atom("covr", mp4_data(13, pattern(80000, 2))), title, mp4_atom("covr", mp4_data(14, big))}))},
      {"two data in one cover", m4a_file(with({mp4_atom("covr", two_data), title}))},
      {"64-bit sizes", m4a_file(with({mp4_atom64("covr", mp4_data(13, big)), title}))},
      {"empty cover, big trak", m4a_file(with({mp4_atom("covr", mp4_data(13, {})), title}), mp4_atom("trak", pattern(70000, 3)))},
      {"small cover", m4a_file(with({mp4_atom("covr", mp4_data(13, pattern(20, 4))), title}), mp4_atom("trak", pattern(70000, 3)))},
      {"small moov", m4a_file(with({mp4_atom("covr", mp4_data(13, pattern(3000, 4))), title}))},
      {"cover claiming past its list", [&] {
         ByteVec f = m4a_file(with({title, mp4_atom("covr", mp4_data(13, big))}));
         const auto at = std::search(f.begin(), f.end(), std::begin("covr"), std::end("covr") - 1) - f.begin() - 4;
         f[static_cast<std::size_t>(at) + 2] += 1;  // 64 KiB more than the list holds
         return f;
       }()},
  };
  int k = 0;
  for (const auto& [name, file] : cases) {
    // Names the case, since the file names are only numbers.
    SCOPED_TRACE(name);
    expect_same_without_pictures(dir.write(std::to_string(k++) + ".m4a", file), "m4a");
  }
}

TEST(ReadWithoutPictures, IntakeCoverIsTheWholePictureOfTheFirstTrack) {
  TempDir dir;
  // Different seeds and lengths, so the chosen cover shows which song it came from.
  const ByteVec first = pattern(9000, 11), second = pattern(7000, 12);
  auto tagged = [&](std::string_view number, const ByteVec& cover) {
    ByteVec f = id3_text(4, "TRCK", number);
    // An empty cover leaves the picture frame out altogether, which is not the same as a frame
    // without data.
    if (!cover.empty()) append(f, apic_with(4, 3, "front", cover));
    ByteVec mp3 = id3_tag(4, f);
    append(mp3, mp3_audio);
    return mp3;
  };
  // Found in name order a, b, c; in track order c (no cover), b, a.
  dir.write("a.mp3", tagged("3", second));
  dir.write("b.mp3", tagged("2", first));
  dir.write("c.mp3", tagged("1", {}));
  IntakeResult r = read_release({dir.path()});
  ASSERT_EQ(r.tracks.size(), 3u);
  ASSERT_TRUE(r.cover);
  // Track 1 has no picture, so the one of track 2 is taken although a.mp3 is found first. All 9000
  // bytes must be there, not just the start that a light read keeps.
  EXPECT_EQ(r.cover->data, first);
  EXPECT_EQ(r.cover->mime, "image/jpeg");  // by its bytes, which are not PNG
}

}  // namespace
}  // namespace zavrin::test
