// Filling a TagSet from the frames of one or more ID3v2 tags.
#include <map>
#include <tuple>

#include "tags/id3/read.h"
#include "tags/util/text.h"

namespace zavrin {

namespace {

// An empty text gives false, so an empty genre is not taken for genre number 0.
bool all_ascii_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The value of a run of digits, saturating (only "79 or less" matters).
std::uint64_t digits_value(std::string_view s) {
  std::uint64_t v = 0;
  for (char c : s) {
    v = v * 10 + static_cast<unsigned>(c - '0');
    // Stopping here keeps v at no more than 10000009, so a very long run of digits cannot wrap
    // round to a small number that would pass for a genre.
    if (v > 1000000) return v;
  }
  return v;
}

// A leading "(digits)" is dropped when text follows it and looked up when nothing does: "(4)Dance"
// gives "Dance", "(17)" gives the name at index 17. Numbers above 79 and forms such as "(RX)" stay
// as they are, and a value with a line break keeps its parentheses.
std::string genre_of_value(const std::string& value) {
  std::string result = value;
  if (value.size() >= 3 && value[0] == '(' && value.find('\n') == std::string::npos) {
    std::size_t close = 1;
    while (close < value.size() && value[close] >= '0' && value[close] <= '9') ++close;
    if (close > 1 && close < value.size() && value[close] == ')') {
      std::string after = trim_owned(std::string_view(value).substr(close + 1));
      if (!after.empty()) {
        result = after;
      } else {
        std::uint64_t n = digits_value(std::string_view(value).substr(1, close - 1));
        if (n <= 79) result = id3v1_genres[n];
      }
    }
  }
  // This runs on the result, not the value, so it covers both a bare "17" and the "17" left over
  // from "(4)17".
  if (all_ascii_digits(result)) {
    std::uint64_t n = digits_value(result);
    if (n <= 79) result = id3v1_genres[n];
  }
  return result;
}

// "n/total" as two numbers: the part before the first "/", and the part between it
// and the next "/" (0 without a "/").
std::pair<std::uint32_t, std::uint32_t> number_pair(std::string_view text) {
  auto slash = text.find('/');
  if (slash == std::string_view::npos) return {tag_number_of(text), 0};
  std::string_view rest = text.substr(slash + 1);
  auto next = rest.find('/');
  if (next != std::string_view::npos) rest = rest.substr(0, next);
  return {tag_number_of(text.substr(0, slash)), tag_number_of(rest)};
}

}  // namespace

// TXXX frames are gathered first because several fields below read them, some only as a fallback
// for a standard frame. Encrypted frames are skipped in the loops here.
TagSet tags_from_id3_frames(const std::vector<Id3Frame>& frames) {
  TagSet t;
  std::map<std::string, std::string> txxx;
  for (const auto& f : frames) {
    if (f.id != "TXXX" || f.encrypted()) continue;
    auto [desc, value] = decode_txxx(f.body);
    // Descriptions are stored in upper case, so the keys given to user() must be upper case too.
    // When two frames share a description, the later one wins.
    txxx[unicode_upper(desc)] = std::move(value);
  }
  auto user = [&](const char* key) -> std::string {
    auto it = txxx.find(key);
    return it == txxx.end() ? std::string() : it->second;
  };
  auto text = [&](std::string_view id) { return id3_text_value(frames, id); };

  t.title = text("TIT2");
  t.artist = text("TPE1");
  t.albumArtist = text("TPE2");
  t.album = text("TALB");
  t.year = id3_year(frames);
  // The genre is the first value that is not empty after conversion. An encrypted TCON is passed
  // over without counting as the first one.
  for (const auto& f : frames) {
    if (f.id != "TCON" || f.encrypted()) continue;
    for (const auto& v : id3_text_values(f.body)) {
      std::string g = genre_of_value(v);
      if (!g.empty()) {
        t.genre = std::move(g);
        break;
      }
    }
    break;  // only the first TCON frame counts
  }
  std::tie(t.trackNo, t.trackTotal) = number_pair(text("TRCK"));
  std::tie(t.discNo, t.discTotal) = number_pair(text("TPOS"));
  t.writers = text("TCOM");

  t.producers = user("PRODUCER");
  // The people lists are read only when no PRODUCER text exists. Their values alternate between
  // role and name: "Producer", "A", "mixer", "B", "co-producer", "C" gives "A, C". The loop
  // condition leaves out a last role that has no name.
  if (t.producers.empty()) {
    for (const auto& f : frames) {
      if ((f.id != "TIPL" && f.id != "IPLS") || f.encrypted()) continue;
      auto values = id3_text_values(f.body);
      for (std::size_t k = 0; k + 1 < values.size(); k += 2) {
        if (unicode_lower(values[k]).find("produc") == std::string::npos) continue;
        if (!t.producers.empty()) t.producers += ", ";
        t.producers += values[k + 1];
      }
    }
  }
  t.isrc = text("TSRC");
  if (t.isrc.empty()) t.isrc = user("ISRC");
  t.label = text("TPUB");
  if (t.label.empty()) t.label = user("LABEL");
  t.copyright = text("TCOP");
  t.upc = user("BARCODE");
  if (t.upc.empty()) t.upc = user("UPC");
  t.feat = user("FEATURING");
  t.explicit_ = user("ITUNESADVISORY") == "1";

  auto pictures = apic_pictures(frames);
  // This points into pictures, which must stay alive and unchanged until the bytes are copied
  // below.
  const Id3Picture* chosen = nullptr;
  for (const auto& p : pictures)
    if (p.picture_type == 3) {
      chosen = &p;
      break;
    }
  // Without a front cover (type 3) the first picture of whatever type is used. The choice ignores
  // the data, so a chosen picture with no bytes leaves the cover unset.
  if (!chosen && !pictures.empty()) chosen = &pictures.front();
  if (chosen && !chosen->data.empty())
    t.cover = CoverArt{chosen->mime, std::vector<std::uint8_t>(chosen->data.begin(), chosen->data.end())};
  return t;
}

}  // namespace zavrin
