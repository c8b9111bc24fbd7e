// The old frames a save keeps. A save changes only what the user or a fix changed:
// a frame is dropped only when a new frame replaces what it says (the managed ids,
// and the user texts whose keys the program writes), and everything else is carried
// over, converted where version 2.3 lays it out differently (texts in UTF-8 or
// UTF-16BE, the frames inside chapters, version 2.4's frames with a 2.3 counterpart).
#include "tags/id3/keep.h"

#include <optional>
#include <string_view>

#include "tags/id3/write.h"
#include "tags/util/text.h"

namespace zavrin {

namespace {

bool in_list(std::string_view id, std::initializer_list<std::string_view> list) {
  for (std::string_view x : list)
    if (id == x) return true;
  return false;
}

// Replaced by the new frames (TDRC by TYER, below). TDAT, TIME, TRDA, TORY, TDOR, TIPL
// and IPLS are not simply replaced: dropping them, as saves once did, lost the date,
// the original year and the engineers, which no field stands for. They have rules of
// their own below.
bool replaced_id(std::string_view id) {
  return in_list(id, {"TIT2", "TPE1", "TPE2", "TALB", "TYER", "TCON", "TRCK", "TPOS", "TCOM", "TSRC", "TPUB",
                      "TCOP", "TPRO", "APIC"});
}
bool replaced_txxx(std::string_view key) {
  return in_list(key, {"UPC", "ISRC", "LABEL", "BARCODE", "PRODUCER", "FEATURING", "ITUNESADVISORY"});
}
// Frames of version 2.4 that 2.3 has no counterpart for.
bool v24_only(std::string_view id) {
  return in_list(id, {"ASPI", "EQU2", "RVA2", "SEEK", "SIGN", "TDEN", "TDRL", "TDTG", "TMCL", "TMOO", "TSOA",
                      "TSOP", "TSOT", "TSST"});
}

bool involved_people(std::string_view id) { return id == "TIPL" || id == "IPLS"; }

// ---- frames whose text encoding version 2.3 lacks (2, UTF-16BE, and 3, UTF-8) ----

// COMM and USLT: encoding, language, description, text.
Bytes reencode_comment(const Id3Frame& f) {
  std::span<const std::uint8_t> b(f.body);
  const std::uint8_t enc = b[0];
  auto [desc, text_at] = id3_terminated_text(b, 4, enc);
  std::string text = strip_trailing_nuls(decode_id3_text(enc, b.subspan(std::min(text_at, b.size()))));
  auto [new_enc, pair] = id3_encode_pair(desc, text);
  const auto language = b.subspan(1, std::min<std::size_t>(b.size(), 4) - 1);
  return id3_frame(f.id, ByteWriter().u8(new_enc).bytes(language).bytes(pair).view());
}

// WXXX: encoding, description, then the URL, which is ISO-8859-1 whatever the encoding.
Bytes reencode_user_link(const Id3Frame& f) {
  std::span<const std::uint8_t> b(f.body);
  auto [desc, url_at] = id3_terminated_text(b, 1, b[0]);
  const std::uint8_t enc = id3_encoding_for({desc});
  return id3_frame(f.id, ByteWriter().u8(enc).bytes(id3_terminated(enc, desc)).bytes(b.subspan(url_at)).view());
}

// GEOB: encoding, MIME type (ISO-8859-1), file name, description, the object.
Bytes reencode_object(const Id3Frame& f) {
  std::span<const std::uint8_t> b(f.body);
  const std::uint8_t old = b[0];
  auto [mime, name_at] = id3_terminated_text(b, 1, 0);
  auto [name, desc_at] = id3_terminated_text(b, name_at, old);
  auto [desc, data_at] = id3_terminated_text(b, desc_at, old);
  const std::uint8_t enc = id3_encoding_for({name, desc});
  ByteWriter body;
  body.u8(enc).bytes(id3_terminated(0, mime)).bytes(id3_terminated(enc, name)).bytes(id3_terminated(enc, desc));
  return id3_frame(f.id, body.bytes(b.subspan(data_at)).view());
}

// APIC (a chapter's picture; the tag's own are replaced): encoding, MIME type,
// picture type, description, data.
Bytes reencode_picture(const Id3Frame& f) {
  std::span<const std::uint8_t> b(f.body);
  auto [mime, type_at] = id3_terminated_text(b, 1, 0);
  const std::uint8_t type = type_at < b.size() ? b[type_at] : 0;
  auto [desc, data_at] = id3_terminated_text(b, type_at + 1, b[0]);
  const std::uint8_t enc = id3_encoding_for({desc});
  ByteWriter body;
  body.u8(enc).bytes(id3_terminated(0, mime)).u8(type).bytes(id3_terminated(enc, desc));
  return id3_frame(f.id, body.bytes(b.subspan(std::min(data_at, b.size()))).view());
}

// Texts of several values take version 2.3's separator "/".
std::string joined_values(const Id3Frame& f) {
  std::string joined;
  for (const auto& v : id3_text_values(f.body)) {
    if (!joined.empty()) joined += "/";
    joined += v;
  }
  return joined;
}

// One frame read from a tag of any version as a version 2.3 frame; none for a frame
// that 2.3 cannot hold.
std::optional<Bytes> as_v23(const Id3Frame& f) {
  if (f.encrypted()) return id3_frame(f.id, f.body, f.flags);  // unreadable: as stored
  if (v24_only(f.id)) return std::nullopt;
  if (f.id == "CHAP" || f.id == "CTOC") {
    // Its frames are converted like the tag's own (sizes, encodings), so that a 2.3
    // reader does not misread them.
    ByteWriter body;
    body.bytes(f.body);
    for (const Id3Frame& e : f.embedded)
      if (auto kept = as_v23(e)) body.bytes(*kept);
    return id3_frame(f.id, body.view());
  }
  if (f.body.empty() || (f.body[0] != 2 && f.body[0] != 3)) return id3_frame(f.id, f.body);
  if (f.id == "TXXX") {
    auto [desc, value] = decode_txxx(f.body);
    return id3_txxx_frame(desc, value);
  }
  if (f.id[0] == 'T') return id3_text_frame(f.id, joined_values(f));
  if (f.id == "COMM" || f.id == "USLT") return reencode_comment(f);
  if (f.id == "WXXX") return reencode_user_link(f);
  if (f.id == "GEOB") return reencode_object(f);
  if (f.id == "APIC") return reencode_picture(f);
  return id3_frame(f.id, f.body);  // any other frame: as it is
}

// The involved people of every TIPL (version 2.4) and IPLS (2.3) frame as one IPLS
// frame (2.3 has one at most), without the producers: those are written as the
// PRODUCER text, and the other roles (engineer, mix, mastering) stay. A single frame
// that keeps all its pairs keeps its bytes where 2.3 can hold its encoding.
std::optional<Bytes> people_without_producers(const std::vector<Id3Frame>& old) {
  std::vector<std::string> kept;
  std::size_t frames = 0;
  bool dropped = false;
  const Id3Frame* only = nullptr;
  for (const Id3Frame& f : old) {
    if (!involved_people(f.id) || f.encrypted()) continue;
    ++frames;
    only = &f;
    // The pairs as the reader takes them (role, name), so that what it counts as a
    // producer is what goes; a last value without a partner stays.
    const auto values = id3_text_values(f.body);
    for (std::size_t k = 0; k < values.size(); k += 2) {
      if (k + 1 < values.size() && unicode_lower(values[k]).find("produc") != std::string::npos) {
        dropped = true;
        continue;
      }
      kept.push_back(values[k]);
      if (k + 1 < values.size()) kept.push_back(values[k + 1]);
    }
  }
  if (frames == 1 && !dropped && !only->body.empty() && only->body[0] <= 1) return id3_frame("IPLS", only->body);
  if (kept.empty()) return std::nullopt;
  std::uint8_t enc = 0;
  for (const auto& v : kept)
    if (!fits_latin1(v)) enc = 1;
  ByteWriter body;
  body.u8(enc);
  for (const auto& v : kept) body.bytes(id3_terminated(enc, v));
  return id3_frame("IPLS", body.view());
}

// yyyy-MM-ddTHH:mm, as far as it goes: the day and month as TDAT (DDMM) and the time as
// TIME (HHMM), version 2.3's frames for what a 2.4 TDRC holds beyond the year.
struct DateParts {
  std::string ddmm, hhmm;
};
DateParts date_parts(std::string_view t) {
  auto digits = [&](std::size_t at) {
    return t.size() >= at + 2 && t[at] >= '0' && t[at] <= '9' && t[at + 1] >= '0' && t[at + 1] <= '9';
  };
  DateParts p;
  if (t.size() >= 10 && t[4] == '-' && digits(5) && t[7] == '-' && digits(8))
    p.ddmm = std::string(t.substr(8, 2)) + std::string(t.substr(5, 2));
  if (!p.ddmm.empty() && t.size() >= 16 && t[10] == 'T' && digits(11) && t[13] == ':' && digits(14))
    p.hhmm = std::string(t.substr(11, 2)) + std::string(t.substr(14, 2));
  return p;
}

std::string first_value(const Id3Frame& f) {
  auto values = id3_text_values(f.body);
  return values.empty() ? std::string() : std::move(values.front());
}

// An advisory other than the explicit mark ("2" marks a clean version, as stores ask
// for one; "0" none) stays while the track is not explicit, and gives way to the
// explicit mark when it is.
bool kept_advisory(const std::pair<std::string, std::string>& txxx, bool explicit_) {
  return unicode_upper(txxx.first) == "ITUNESADVISORY" && !explicit_ && txxx.second != "1";
}

bool has_frame(const std::vector<Id3Frame>& frames, std::string_view id) {
  for (const auto& f : frames)
    if (f.id == id) return true;
  return false;
}

}  // namespace

void keep_old_frames(const TagSet& wanted, const std::vector<Id3Frame>& old, const std::function<void(Bytes)>& add) {
  auto keep = [&](std::optional<Bytes> b) {
    if (b) add(std::move(*b));
  };
  // The date frames (day and month, time, recording dates) belong to the year: they
  // stay while the year does. The original year stays whatever the year, but a tag
  // without a year would read it as the year, so it goes with a year the user removed.
  const bool year_unchanged = !wanted.year.empty() && wanted.year == id3_year(old);
  const bool keep_original_year = !wanted.year.empty();
  bool original_year_written = false;
  bool people_written = false;

  for (const Id3Frame& f : old) {
    if (involved_people(f.id) && !f.encrypted()) {
      if (!people_written) keep(people_without_producers(old));
      people_written = true;
    } else if (f.id == "TORY" || f.id == "TDOR") {
      if (!keep_original_year || original_year_written) continue;
      std::optional<Bytes> b;
      if (f.id == "TORY") {
        b = as_v23(f);
      } else if (!f.encrypted() && !has_frame(old, "TORY")) {
        // Version 2.3 holds the original release time as a year only.
        const std::string year = first_four_chars(first_value(f));
        if (!year.empty()) b = id3_text_frame("TORY", year);
      }
      original_year_written = b.has_value();
      keep(std::move(b));
    } else if (f.id == "TDAT" || f.id == "TIME" || f.id == "TRDA") {
      if (year_unchanged) keep(as_v23(f));
    } else if (f.id == "TDRC") {
      // Replaced by TYER; what it holds beyond the year stays while the year does.
      if (!year_unchanged || f.encrypted()) continue;
      const DateParts parts = date_parts(first_value(f));
      if (!parts.ddmm.empty() && !has_frame(old, "TDAT")) keep(id3_text_frame("TDAT", parts.ddmm));
      if (!parts.hhmm.empty() && !has_frame(old, "TIME")) keep(id3_text_frame("TIME", parts.hhmm));
    } else if (replaced_id(f.id)) {
      continue;
    } else if (f.id == "TXXX" && !f.encrypted() && replaced_txxx(unicode_upper(decode_txxx(f.body).first))) {
      if (kept_advisory(decode_txxx(f.body), wanted.explicit_)) keep(as_v23(f));
    } else {
      keep(as_v23(f));
    }
  }
}

}  // namespace zavrin
