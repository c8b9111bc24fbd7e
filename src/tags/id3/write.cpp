/*
 * Turns a TagSet into the bytes of an ID3v2.3 tag. Each text is encoded as Latin-1 if it fits and
 * as UTF-16 otherwise, gets its encoding byte in front, and is wrapped in a frame with a 10-byte
 * header. The tag builder collects the kept old frames first and the new ones after them, adding
 * up their sizes, and writes the tag header last because it needs that sum. The genre check sends
 * a text through this writer and then the reader to learn what would come back.
 */
#include "tags/id3/write.h"

#include <type_traits>

#include "tags/id3/keep.h"
#include "tags/id3/read.h"
#include "tags/util/text.h"

namespace zavrin {

namespace {

// A total of 0 means unknown and is left out: 3 and 12 give "3/12", 3 and 0 give "3". The reader
// splits the text at the slash again.
std::string number_pair(std::uint32_t n, std::uint32_t total) {
  std::string s = std::to_string(n);
  if (total != 0) s += "/" + std::to_string(total);
  return s;
}

}  // namespace

Bytes id3_encode_text(std::uint8_t encoding, std::string_view text) {
  if (encoding == 0) return latin1_bytes(text);
  return ByteWriter().u8(0xFF).u8(0xFE).bytes(utf16le_bytes(text)).take();
}

std::uint8_t id3_encoding_for(std::initializer_list<std::string_view> texts) {
  for (std::string_view t : texts)
    if (!fits_latin1(t)) return 1;
  return 0;
}

Bytes id3_terminated(std::uint8_t encoding, std::string_view text) {
  Bytes out = id3_encode_text(encoding, text);
  // A UTF-16 terminator is a whole two-byte unit; a single zero would put the text after it out of
  // step. Pass only 0 or 1 as the encoding, since id3_encode_text treats every other value as
  // UTF-16 while this adds two zeros for 1 alone.
  ByteWriter(out).zeros(encoding == 1 ? 2 : 1);
  return out;
}

// A frame has one encoding byte for both texts, so one character outside Latin-1 in either makes
// both UTF-16. "ab" and "c" give encoding 0 and the bytes 61 62 00 63; the second text ends with
// the frame and needs no terminator.
std::pair<std::uint8_t, Bytes> id3_encode_pair(std::string_view first, std::string_view second) {
  const std::uint8_t enc = id3_encoding_for({first, second});
  Bytes out = id3_terminated(enc, first);
  ByteWriter(out).bytes(id3_encode_text(enc, second));
  return {enc, std::move(out)};
}

// The length is a plain 32-bit number that leaves out the 10 header bytes, unlike the tag header's
// size with its 7 bits per byte. A body of 200 bytes is written as 00 00 00 C8.
Bytes id3_frame(std::string_view id, std::span<const std::uint8_t> body, std::array<std::uint8_t, 2> flags) {
  return ByteWriter()
      .reserve(10 + body.size())
      .fourcc(id, 0)
      .u32_be(body.size())
      .u8(flags[0])
      .u8(flags[1])
      .bytes(body)
      .take();
}

Bytes id3_text_frame(std::string_view id, std::string_view text) {
  const std::uint8_t enc = id3_encoding_for({text});
  return id3_frame(id, ByteWriter().u8(enc).bytes(id3_encode_text(enc, text)).view());
}

Bytes id3_txxx_frame(std::string_view description, std::string_view value) {
  auto [enc, pair] = id3_encode_pair(description, value);
  return id3_frame("TXXX", ByteWriter().u8(enc).bytes(pair).view());
}

Result<Bytes> build_id3v2_tag(const TagSet& t, const std::vector<Id3Frame>& old_frames) {
  ByteWriter frames;
  std::uint64_t total = 0;
  // The total keeps growing after the limit is passed although the bytes are no longer stored.
  // This bounds the memory used, and the check near the end still sees that the tag is too big.
  auto add = [&](const Bytes& f) {
    total += f.size();
    if (total <= id3_max_frames_size) frames.bytes(f);
  };
  keep_old_frames(t, old_frames, [&](Bytes f) { add(f); });
  auto text = [&](const char* id, const std::string& v) {
    if (!v.empty()) add(id3_text_frame(id, v));
  };
  text("TIT2", t.title);
  text("TPE1", t.artist);
  text("TPE2", t.albumArtist);
  text("TALB", t.album);
  text("TYER", t.year);
  text("TCON", t.genre);
  // Number 0 means not set, and then no frame is written even if a total is known.
  if (t.trackNo != 0) add(id3_text_frame("TRCK", number_pair(t.trackNo, t.trackTotal)));
  if (t.discNo != 0) add(id3_text_frame("TPOS", number_pair(t.discNo, t.discTotal)));
  text("TCOM", t.writers);
  text("TSRC", t.isrc);
  text("TPUB", t.label);
  text("TCOP", t.copyright);
  // These descriptions must stay the same as the upper-case keys that tags_from_id3_frames looks
  // up, or the values would not be read back.
  if (!t.feat.empty()) add(id3_txxx_frame("FEATURING", t.feat));
  if (!t.producers.empty()) add(id3_txxx_frame("PRODUCER", t.producers));
  if (!t.upc.empty()) add(id3_txxx_frame("BARCODE", t.upc));
  if (t.explicit_) add(id3_txxx_frame("ITUNESADVISORY", "1"));
  if (t.cover && !t.cover->data.empty() && total <= id3_max_frames_size) {
    // Text encoding 0, the MIME type, picture type 3 (front cover), an empty description.
    ByteWriter body;
    body.u8(0).bytes(latin1_bytes(t.cover->mime)).u8(0).u8(3).u8(0).bytes(t.cover->data);
    add(id3_frame("APIC", body.view()));
  }
  if (total > id3_max_frames_size)
    return err(std::string("the tags are too big for an ID3 tag (256 MB or more)"));
  // "ID3", version 3.0, no flags, the frames' size.
  ByteWriter tag;
  // Past the limit check the total equals frames.size() and fits 28 bits, so the cast loses
  // nothing. The size leaves out this 10-byte header; 300 becomes 00 00 02 2C.
  tag.reserve(10 + frames.size()).text("ID3").u8(3).u8(0).u8(0).syncsafe_u28(static_cast<std::uint32_t>(total));
  return tag.bytes(frames.view()).take();
}

std::string id3_genre_as_read(std::string_view genre) {
  std::string current(genre);
  // Each round either keeps the text or turns it into a shorter one or a genre name,
  // so a few rounds always reach the fixed point.
  for (int round = 0; round < 16 && !current.empty(); ++round) {
    std::vector<Id3Frame> frames{Id3Frame{"TCON", {}}};
    Bytes body = id3_text_frame("TCON", current);
    // Id3Frame holds the body alone, so the 10 header bytes are cut off. With "(4)(17)" the first
    // round gives "(17)", the second the name for 17, and the loop ends once a round changes
    // nothing.
    frames[0].body.assign(body.begin() + 10, body.end());
    std::string next = trim_owned(tags_from_id3_frames(frames).genre);
    if (next == current) break;
    current = std::move(next);
  }
  return current;
}

std::vector<std::string> id3_unstorable_fields(const TagSet& wanted) {
  std::vector<std::string> keys;
  // The visitor takes two tag sets, and only the first is looked at here. Fields that are not
  // strings are skipped at compile time.
  for_each_tag_field(wanted, wanted, [&](const char* key, const auto& field, const auto&) {
    if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>) {
      if (field.find('\0') != std::string::npos) keys.emplace_back(key);
    }
  });
  return keys;
}

}  // namespace zavrin
