#include "tags/tagset.h"

#include "tags/util/text.h"

namespace zavrin {

namespace {

constexpr std::string_view phonogram = "\u2117";
constexpr std::string_view copyright_mark = "\u00A9";

// Removes leading ℗, ©, (p) and (c) marks, each followed by trim-set characters.
std::string strip_copyright_marks(std::string text) {
  while (true) {
    std::size_t cut = 0;
    if (text.starts_with(phonogram)) {
      cut = phonogram.size();
    } else if (text.starts_with(copyright_mark)) {
      cut = copyright_mark.size();
    } else if (text.size() >= 3) {
      std::string head = ascii_lower(text.substr(0, 3));
      if (head == "(p)" || head == "(c)") cut = 3;
    }
    if (cut == 0) return text;
    text = trim_owned(std::string_view(text).substr(cut));
  }
}

std::string cover_digest(const std::optional<CoverArt>& cover) {
  return cover ? sha256_hex(cover->data) : std::string();
}

}  // namespace

TagSet normalize_tags(const TagSet& in) {
  TagSet out;
  out.title = trim_owned(in.title);
  out.artist = trim_owned(in.artist);
  out.albumArtist = trim_owned(in.albumArtist);
  out.album = trim_owned(in.album);
  out.year = trim_owned(in.year);
  out.genre = trim_owned(in.genre);
  out.trackNo = in.trackNo;
  out.trackTotal = in.trackTotal;
  out.discNo = in.discNo;
  out.discTotal = in.discTotal;
  out.writers = trim_owned(in.writers);
  out.producers = trim_owned(in.producers);
  out.isrc = trim_owned(in.isrc);
  out.label = trim_owned(in.label);
  out.copyright = strip_copyright_marks(trim_owned(in.copyright));
  out.upc = trim_owned(in.upc);
  out.feat = trim_owned(in.feat);
  out.explicit_ = in.explicit_;
  if (in.cover && !in.cover->data.empty()) out.cover = in.cover;
  return out;
}

std::vector<std::string> changed_fields(const TagSet& a, const TagSet& b) {
  std::vector<std::string> keys;
  auto text = [&](const char* key, const std::string& x, const std::string& y) {
    if (trim_owned(x) != trim_owned(y)) keys.emplace_back(key);
  };
  auto number = [&](const char* key, std::uint32_t x, std::uint32_t y) {
    if (x != y) keys.emplace_back(key);
  };
  text("title", a.title, b.title);
  text("artist", a.artist, b.artist);
  text("albumArtist", a.albumArtist, b.albumArtist);
  text("album", a.album, b.album);
  text("year", a.year, b.year);
  text("genre", a.genre, b.genre);
  number("trackNo", a.trackNo, b.trackNo);
  number("trackTotal", a.trackTotal, b.trackTotal);
  number("discNo", a.discNo, b.discNo);
  number("discTotal", a.discTotal, b.discTotal);
  text("writers", a.writers, b.writers);
  text("producers", a.producers, b.producers);
  text("isrc", a.isrc, b.isrc);
  text("label", a.label, b.label);
  text("copyright", a.copyright, b.copyright);
  text("upc", a.upc, b.upc);
  text("feat", a.feat, b.feat);
  if (a.explicit_ != b.explicit_) keys.emplace_back("explicit");
  // An absent cover and a present one with no bytes differ, though both digest to "".
  if (a.cover.has_value() != b.cover.has_value() || cover_digest(a.cover) != cover_digest(b.cover))
    keys.emplace_back("cover");
  return keys;
}

std::string stored_copyright(std::string_view copyright) {
  if (copyright.empty()) return {};
  std::string out(phonogram);
  out += ' ';
  out += copyright;
  return out;
}

std::string join_keys(const std::vector<std::string>& keys) {
  std::string out;
  for (const auto& k : keys) {
    if (!out.empty()) out += ", ";
    out += k;
  }
  return out;
}

}  // namespace zavrin
