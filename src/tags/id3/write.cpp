#include "tags/id3/write.h"

#include <optional>

#include "tags/id3/read.h"
#include "tags/util/text.h"
#include "util/utf8.h"

namespace zavrin {

namespace {

// Decodes UTF-8 into code points; an invalid sequence gives U+FFFD.
std::u32string code_points(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 1;
    out.push_back(utf8::decode_at(s, i, &len));
    i += len;
  }
  return out;
}

void append_u32_be(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void append(Bytes& out, std::span<const std::uint8_t> more) { out.insert(out.end(), more.begin(), more.end()); }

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
  Bytes body;
  body.push_back(new_enc);
  for (std::size_t i = 1; i < 4 && i < b.size(); ++i) body.push_back(b[i]);
  append(body, pair);
  return id3_frame(f.id, body);
}

// What becomes of one old frame: nothing (dropped) or its bytes in the new tag.
std::optional<Bytes> carry_over(const Id3Frame& f) {
  if (in_list(f.id, managed_ids, std::size(managed_ids))) return std::nullopt;
  if (f.id == "TXXX") {
    std::string key = unicode_upper(decode_txxx(f.body).first);
    if (in_list(key, managed_txxx, std::size(managed_txxx))) return std::nullopt;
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

Bytes latin1_bytes(std::string_view text) {
  Bytes out;
  for (char32_t cp : code_points(text)) {
    if (cp > 0xFFFF) {  // a surrogate pair: two units, each reduced to its low byte
      char32_t v = cp - 0x10000;
      out.push_back(static_cast<std::uint8_t>((0xD800 + (v >> 10)) & 0xFF));
      out.push_back(static_cast<std::uint8_t>((0xDC00 + (v & 0x3FF)) & 0xFF));
    } else {
      out.push_back(static_cast<std::uint8_t>(cp & 0xFF));
    }
  }
  return out;
}

Bytes latin1_or_question(std::string_view text) {
  Bytes out;
  for (char32_t cp : code_points(text)) out.push_back(cp <= 0xFF ? static_cast<std::uint8_t>(cp) : '?');
  return out;
}

Bytes utf16le_bytes(std::string_view text) {
  Bytes out;
  auto unit = [&out](char32_t u) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFF));
  };
  for (char32_t cp : code_points(text)) {
    if (cp > 0xFFFF) {
      char32_t v = cp - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

bool fits_latin1(std::string_view text) {
  for (char32_t cp : code_points(text))
    if (cp > 0xFF) return false;
  return true;
}

Bytes id3_encode_text(std::uint8_t encoding, std::string_view text) {
  if (encoding == 0) return latin1_bytes(text);
  Bytes out{0xFF, 0xFE};
  append(out, utf16le_bytes(text));
  return out;
}

std::pair<std::uint8_t, Bytes> id3_encode_pair(std::string_view first, std::string_view second) {
  std::uint8_t enc = (fits_latin1(first) && fits_latin1(second)) ? 0 : 1;
  Bytes out = id3_encode_text(enc, first);
  out.push_back(0);
  if (enc == 1) out.push_back(0);
  append(out, id3_encode_text(enc, second));
  return {enc, std::move(out)};
}

Bytes id3_frame(std::string_view id, std::span<const std::uint8_t> body) {
  Bytes out;
  out.reserve(10 + body.size());
  Bytes idb = latin1_bytes(id);
  for (std::size_t i = 0; i < 4; ++i) out.push_back(i < idb.size() ? idb[i] : 0);
  append_u32_be(out, static_cast<std::uint32_t>(body.size()));
  out.push_back(0);
  out.push_back(0);
  append(out, body);
  return out;
}

Bytes id3_text_frame(std::string_view id, std::string_view text) {
  std::uint8_t enc = fits_latin1(text) ? 0 : 1;
  Bytes body{enc};
  append(body, id3_encode_text(enc, text));
  return id3_frame(id, body);
}

Bytes id3_txxx_frame(std::string_view description, std::string_view value) {
  auto [enc, pair] = id3_encode_pair(description, value);
  Bytes body{enc};
  append(body, pair);
  return id3_frame("TXXX", body);
}

Result<Bytes> build_id3v2_tag(const TagSet& t, const std::vector<Id3Frame>& old_frames) {
  Bytes frames;
  std::uint64_t total = 0;
  auto add = [&](const Bytes& f) {
    total += f.size();
    if (total <= id3_max_frames_size) append(frames, f);
  };
  for (const auto& f : old_frames) {
    if (auto kept = carry_over(f)) add(*kept);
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
    Bytes body{0};
    append(body, latin1_bytes(t.cover->mime));
    body.push_back(0);
    body.push_back(3);
    body.push_back(0);
    append(body, t.cover->data);
    add(id3_frame("APIC", body));
  }
  if (total > id3_max_frames_size)
    return err(std::string("the tags are too big for an ID3 tag (256 MB or more)"));
  Bytes tag{'I', 'D', '3', 3, 0, 0};
  auto size = static_cast<std::uint32_t>(total);
  tag.push_back(static_cast<std::uint8_t>((size >> 21) & 0x7F));
  tag.push_back(static_cast<std::uint8_t>((size >> 14) & 0x7F));
  tag.push_back(static_cast<std::uint8_t>((size >> 7) & 0x7F));
  tag.push_back(static_cast<std::uint8_t>(size & 0x7F));
  append(tag, frames);
  return tag;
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
