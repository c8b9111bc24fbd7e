/*
 * Decodes the bodies of ID3v2 frames into UTF-8 texts, value lists and pictures. Text passes
 * through one decoder chosen by the encoding byte, and value lists are then split at U+0000, which
 * survives decoding. Bodies that hold several parts are first cut at terminators whose width
 * depends on the encoding. The lookups by frame id and the picture list skip encrypted frames,
 * whose bodies are not readable text.
 */
#include "tags/id3/frames.h"

#include <unicode/utf16.h>

#include <algorithm>

#include "tags/util/text.h"

namespace zavrin {

// The position is the genre number (17 is "Rock"), so entries must not be reordered. With the size
// fixed at 80, a removed entry would still compile, shift the later names and leave a null pointer
// at the end.
const char* const id3v1_genres[80] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "Alternative Rock", "Bass", "Soul",
    "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic",
    "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native American", "Cabaret", "New Wave", "Psychedelic", "Rave", "Showtunes", "Trailer",
    "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll",
    "Hard Rock"};

namespace {

std::string decode_utf16(std::span<const std::uint8_t> b, bool big_endian) {
  const std::size_t units = b.size() / 2;  // an odd last byte is ignored
  std::u16string s(units, u'\0');
  for (std::size_t k = 0; k < units; ++k) {
    const std::uint8_t hi = big_endian ? b[2 * k] : b[2 * k + 1];
    const std::uint8_t lo = big_endian ? b[2 * k + 1] : b[2 * k];
    s[k] = static_cast<char16_t>((hi << 8) | lo);
  }
  std::string out;
  out.reserve(units);
  const auto n = static_cast<int32_t>(units);
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    // Advances `i` by one unit, or by two for a valid surrogate pair. A surrogate without its
    // partner comes back as itself and is replaced below, so the output stays valid UTF-8.
    U16_NEXT(s.data(), i, n, c);
    append_utf8(out, U_IS_SURROGATE(c) ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

// Splits at U+0000, trims every value and drops empty ones.
std::vector<std::string> split_values(const std::string& text) {
  std::vector<std::string> values;
  std::size_t start = 0;
  // With "A", two zero characters and "B", the passes give "A", an empty value that is dropped,
  // and "B". The last pass sets `start` to size + 1, which ends the loop even for an empty text.
  while (start <= text.size()) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    std::string value = trim_owned(std::string_view(text).substr(start, end - start));
    if (!value.empty()) values.push_back(std::move(value));
    start = end + 1;
  }
  return values;
}

// The end of a terminated text starting at `from`: for UTF-16 encodings the first
// 00 00 pair counted in pairs from `from`, otherwise the first 00. Returns the
// terminator's position and its length, or none.
std::optional<std::pair<std::size_t, std::size_t>> find_terminator(std::span<const std::uint8_t> b,
                                                                   std::size_t from,
                                                                   std::uint8_t encoding) {
  if (encoding == 1 || encoding == 2) {
    // Stepping by whole units matters: in the little-endian bytes 41 00 00 01 the two middle zeros
    // belong to different characters and are no terminator.
    for (std::size_t i = from; i + 1 < b.size(); i += 2)
      if (b[i] == 0 && b[i + 1] == 0) return std::make_pair(i, std::size_t{2});
    return std::nullopt;
  }
  for (std::size_t i = from; i < b.size(); ++i)
    if (b[i] == 0) return std::make_pair(i, std::size_t{1});
  return std::nullopt;
}

}  // namespace

std::string decode_id3_text(std::uint8_t encoding, std::span<const std::uint8_t> b) {
  switch (encoding) {
    case 0:
      return latin1_to_utf8(b);
    case 3:
      return lossy_utf8(b);
    case 2:
      return decode_utf16(b, true);
    // Encoding 1 and unknown values land here. A byte order mark picks the order and is left out
    // of the text; without one, little-endian is assumed.
    default:
      if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return decode_utf16(b.subspan(2), false);
      if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return decode_utf16(b.subspan(2), true);
      return decode_utf16(b, false);
  }
}

std::vector<std::string> id3_text_values(std::span<const std::uint8_t> body) {
  if (body.empty()) return {};
  return split_values(decode_id3_text(body[0], body.subspan(1)));
}

std::string id3_text_value(const std::vector<Id3Frame>& frames, std::string_view id) {
  // The first readable frame with the id decides, even when its values are all empty; later ones
  // are not tried.
  for (const auto& f : frames)
    if (f.id == id && !f.encrypted()) return join_with_commas(id3_text_values(f.body));
  return {};
}

std::string id3_year(const std::vector<Id3Frame>& frames) {
  // The order is a priority, and a frame with no text falls through to the next id. A TDRC of
  // "2019-05-03" gives "2019".
  for (const char* id : {"TDRC", "TYER", "TORY"}) {
    std::string y = id3_text_value(frames, id);
    if (!y.empty()) return first_four_chars(y);
  }
  return {};
}

std::pair<std::string, std::size_t> id3_terminated_text(std::span<const std::uint8_t> body, std::size_t from,
                                                        std::uint8_t encoding) {
  // Callers may pass a start beyond the body, as happens when an earlier part already ran to its
  // end; the clamp turns that into an empty text. The returned position never exceeds the body's
  // size.
  from = std::min(from, body.size());
  const auto term = find_terminator(body, from, encoding);
  const std::size_t end = term ? term->first : body.size();
  return {decode_id3_text(encoding, body.subspan(from, end - from)), term ? term->first + term->second : body.size()};
}

std::pair<std::string, std::string> decode_txxx(std::span<const std::uint8_t> body) {
  if (body.empty()) return {};
  const std::uint8_t enc = body[0];
  auto term = find_terminator(body, 1, enc);
  const std::size_t desc_end = term ? term->first : body.size();
  std::string desc = trim_owned(decode_id3_text(enc, body.subspan(1, desc_end - 1)));
  std::string value;
  // Description and value are decoded separately, so in UTF-16 each can carry its own byte order
  // mark. Without a terminator the whole body is the description and the value stays empty.
  if (term) value = join_with_commas(split_values(decode_id3_text(enc, body.subspan(term->first + term->second))));
  return {std::move(desc), std::move(value)};
}

std::vector<Id3Picture> apic_pictures(const std::vector<Id3Frame>& frames) {
  std::vector<Id3Picture> out;
  for (const auto& f : frames) {
    if (f.id != "APIC" || f.encrypted()) continue;
    Id3Picture pic;
    pic.mime = "image/jpeg";
    std::span<const std::uint8_t> b(f.body);
    // An empty or cut-off frame still yields an entry without data, so the result has one entry
    // for each unencrypted APIC frame.
    if (b.empty()) {
      out.push_back(pic);
      continue;
    }
    const std::uint8_t enc = b[0];
    // The MIME type ends at a single zero byte whatever the encoding; only the description further
    // on uses the encoding's terminator.
    std::size_t mime_end = 1;
    while (mime_end < b.size() && b[mime_end] != 0) ++mime_end;
    if (mime_end >= b.size()) {  // no zero byte after the encoding byte: no data
      out.push_back(pic);
      continue;
    }
    std::string mime = ascii_lower(
        std::string_view(reinterpret_cast<const char*>(b.data() + 1), mime_end - 1));
    if (mime.find("png") != std::string::npos) pic.mime = "image/png";
    // For 00, "image/png", 00, 03, 00 and then data, `mime_end` is 10, the type is at 11, the
    // empty description ends at 12 and the data starts at 13.
    std::size_t pos = mime_end + 1;
    if (pos < b.size()) {
      pic.picture_type = b[pos];
      ++pos;
      auto term = find_terminator(b, pos, enc);
      pos = term ? term->first + term->second : b.size();
      // No copy is made: the frames passed in must outlive the returned pictures and keep their
      // bodies unchanged.
      pic.data = b.subspan(pos);
    }
    out.push_back(pic);
  }
  return out;
}

std::vector<std::uint8_t> undo_unsynchronisation(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Looks at the input's previous byte, not the output's, so FF 00 00 becomes FF 00: only the
    // first zero is removed.
    if (bytes[i] == 0x00 && i > 0 && bytes[i - 1] == 0xFF) continue;
    out.push_back(bytes[i]);
  }
  return out;
}

}  // namespace zavrin
