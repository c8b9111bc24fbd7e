#include "tags/id3/write.h"

#include <optional>

#include "tags/id3/read.h"
#include "tags/util/text.h"

namespace zavrin {

namespace {

bool in_list(std::string_view id, const char* const* list, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (id == list[i]) return true;
  return false;
}

constexpr const char* managed_ids[] = {"TIT2", "TPE1", "TPE2", "TALB", "TYER", "TDAT", "TIME", "TRDA",
                                       "TDRC", "TORY", "TDOR", "TCON", "TRCK", "TPOS", "TCOM", "TSRC",
                                       "TPUB", "TCOP", "TPRO", "APIC", "TIPL", "IPLS"};
constexpr const char* managed_txxx[] = {"UPC", "ISRC", "LABEL", "BARCODE", "PRODUCER", "FEATURING",
                                        "ITUNESADVISORY"};
constexpr const char* v24_only_ids[] = {"ASPI", "EQU2", "RVA2", "SEEK", "SIGN", "TDEN", "TDRL",
                                        "TDTG", "TMCL", "TMOO", "TSOA", "TSOP", "TSOT", "TSST"};

// COMM and USLT in encodings 2 and 3 re-encoded: language kept, description and text
// decoded in the old encoding.
Bytes reencode_comment(const Id3Frame& f) {
  const auto& b = f.body;
  std::uint8_t enc = b[0];
  std::size_t desc_start = 4 < b.size() ? 4 : b.size();
  std::size_t desc_end = b.size();
  std::size_t text_start = b.size();
  if (enc == 2) {
    for (std::size_t i = desc_start; i + 1 < b.size(); i += 2) {
      if (b[i] == 0 && b[i + 1] == 0) { desc_end = i; text_start = i + 2; break; }
    }
  } else {
    for (std::size_t i = desc_start; i < b.size(); ++i) {
      if (b[i] == 0) { desc_end = i; text_start = i + 1; break; }
    }
  }
  std::span<const std::uint8_t> all(b);
  std::string desc = decode_id3_text(enc, all.subspan(desc_start, desc_end - desc_start));
  std::string text = strip_trailing_nuls(decode_id3_text(enc, all.subspan(text_start)));
  auto [new_enc, pair] = id3_encode_pair(desc, text);
  const auto language = all.subspan(1, std::min<std::size_t>(b.size(), 4) - 1);  // b[0] is the encoding
  return id3_frame(f.id, ByteWriter().u8(new_enc).bytes(language).bytes(pair).view());
}

// An advisory other than the explicit mark ("2" marks a clean version, as stores ask
// for one; "0" none) stays while the track is not explicit, and gives way to the
// explicit mark when it is.
bool kept_advisory(const std::pair<std::string, std::string>& txxx, bool explicit_) {
  return !explicit_ && txxx.second != "1";
}

// What becomes of one old frame: nothing (dropped) or its bytes in the new tag.
std::optional<Bytes> carry_over(const Id3Frame& f, bool explicit_) {
  if (in_list(f.id, managed_ids, std::size(managed_ids))) return std::nullopt;
  if (f.id == "TXXX") {
    const auto txxx = decode_txxx(f.body);
    std::string key = unicode_upper(txxx.first);
    const bool managed = in_list(key, managed_txxx, std::size(managed_txxx));
    if (managed && !(key == "ITUNESADVISORY" && kept_advisory(txxx, explicit_))) return std::nullopt;
  }
  if (in_list(f.id, v24_only_ids, std::size(v24_only_ids))) return std::nullopt;
  if (!f.body.empty() && (f.body[0] == 2 || f.body[0] == 3)) {
    if (f.id == "TXXX") {
      auto [desc, value] = decode_txxx(f.body);
      return id3_txxx_frame(desc, value);
    }
    if (!f.id.empty() && f.id[0] == 'T') {
      std::string joined;
      for (const auto& v : id3_text_values(f.body)) {
        if (!joined.empty()) joined += "/";
        joined += v;
      }
      return id3_text_frame(f.id, joined);
    }
    if (f.id == "COMM" || f.id == "USLT") return reencode_comment(f);
    if (f.id == "APIC" || f.id == "GEOB" || f.id == "WXXX") return std::nullopt;
  }
  return id3_frame(f.id, f.body);
}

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

std::pair<std::uint8_t, Bytes> id3_encode_pair(std::string_view first, std::string_view second) {
  std::uint8_t enc = (fits_latin1(first) && fits_latin1(second)) ? 0 : 1;
  Bytes out = id3_encode_text(enc, first);
  ByteWriter(out).zeros(enc == 1 ? 2 : 1).bytes(id3_encode_text(enc, second));  // the terminator, then the second
  return {enc, std::move(out)};
}

Bytes id3_frame(std::string_view id, std::span<const std::uint8_t> body) {
  return ByteWriter().reserve(10 + body.size()).fourcc(id, 0).u32_be(body.size()).u16_be(0).bytes(body).take();
}

Bytes id3_text_frame(std::string_view id, std::string_view text) {
  std::uint8_t enc = fits_latin1(text) ? 0 : 1;
  return id3_frame(id, ByteWriter().u8(enc).bytes(id3_encode_text(enc, text)).view());
}

Bytes id3_txxx_frame(std::string_view description, std::string_view value) {
  auto [enc, pair] = id3_encode_pair(description, value);
  return id3_frame("TXXX", ByteWriter().u8(enc).bytes(pair).view());
}

Result<Bytes> build_id3v2_tag(const TagSet& t, const std::vector<Id3Frame>& old_frames) {
  ByteWriter frames;
  std::uint64_t total = 0;
  auto add = [&](const Bytes& f) {
    total += f.size();
    if (total <= id3_max_frames_size) frames.bytes(f);
  };
  for (const auto& f : old_frames) {
    if (auto kept = carry_over(f, t.explicit_)) add(*kept);
    if (total > id3_max_frames_size) break;
  }
  auto text = [&](const char* id, const std::string& v) {
    if (!v.empty()) add(id3_text_frame(id, v));
  };
  text("TIT2", t.title);
  text("TPE1", t.artist);
  text("TPE2", t.albumArtist);
  text("TALB", t.album);
  text("TYER", t.year);
  text("TCON", t.genre);
  if (t.trackNo != 0) add(id3_text_frame("TRCK", number_pair(t.trackNo, t.trackTotal)));
  if (t.discNo != 0) add(id3_text_frame("TPOS", number_pair(t.discNo, t.discTotal)));
  text("TCOM", t.writers);
  text("TSRC", t.isrc);
  text("TPUB", t.label);
  text("TCOP", t.copyright);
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
    frames[0].body.assign(body.begin() + 10, body.end());
    std::string next = trim_owned(tags_from_id3_frames(frames).genre);
    if (next == current) break;
    current = std::move(next);
  }
  return current;
}

}  // namespace zavrin
