#pragma once
// The tags of one song, whatever its file format: readers fill it, the save worker
// builds the one a song should carry, and both sides of every read-back comparison
// go through normalize_tags before changed_fields compares them.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavrin {

// One embedded picture. `mime` is "image/jpeg" or "image/png".
struct CoverArt {
  std::string mime;
  std::vector<std::uint8_t> data;
  bool operator==(const CoverArt&) const = default;
};

// Field names follow the keys used in change lists ("albumArtist", "trackNo", ...).
// `explicit` is a C++ keyword, so that flag is `explicit_` here; its key is "explicit".
// Numbers: 0 means empty. A fresh TagSet is all empty.
struct TagSet {
  std::string title;
  std::string artist;
  std::string albumArtist;
  std::string album;
  std::string year;  // text, at most four characters as read
  std::string genre;
  std::uint32_t trackNo = 0;
  std::uint32_t trackTotal = 0;
  std::uint32_t discNo = 0;
  std::uint32_t discTotal = 0;
  std::string writers;    // names joined with ", "
  std::string producers;  // names joined with ", "
  std::string isrc;
  std::string label;
  std::string copyright;  // no leading ©, ℗, (c), (p) after normalize_tags
  std::string upc;
  std::string feat;
  bool explicit_ = false;
  std::optional<CoverArt> cover;
  // Field by field, exactly (no trimming: compare normalised records for that).
  bool operator==(const TagSet&) const = default;
};

// Every field by its key, one line, the cover by MIME type, size and digest; how a
// test that compares records shows them (GoogleTest finds it by this name).
void PrintTo(const TagSet& tags, std::ostream* out);

// Every key in the fixed order of change lists.
inline constexpr const char* tag_keys[] = {
    "title",     "artist",    "albumArtist", "album", "year",      "genre", "trackNo",
    "trackTotal", "discNo",   "discTotal",   "writers", "producers", "isrc", "label",
    "copyright", "upc",       "feat",        "explicit", "cover"};

// The one list of a TagSet's fields, in the order of tag_keys: calls
// visit(key, field of a, field of b) for each field of two records (a text is a
// std::string, a number a std::uint32_t, `explicit` a bool, `cover` the optional
// CoverArt). Normalising, comparing and printing all walk it, so a field added here
// reaches all three.
template <class A, class B, class Visit>
void for_each_tag_field(A& a, B& b, Visit&& visit) {
  visit("title", a.title, b.title);
  visit("artist", a.artist, b.artist);
  visit("albumArtist", a.albumArtist, b.albumArtist);
  visit("album", a.album, b.album);
  visit("year", a.year, b.year);
  visit("genre", a.genre, b.genre);
  visit("trackNo", a.trackNo, b.trackNo);
  visit("trackTotal", a.trackTotal, b.trackTotal);
  visit("discNo", a.discNo, b.discNo);
  visit("discTotal", a.discTotal, b.discTotal);
  visit("writers", a.writers, b.writers);
  visit("producers", a.producers, b.producers);
  visit("isrc", a.isrc, b.isrc);
  visit("label", a.label, b.label);
  visit("copyright", a.copyright, b.copyright);
  visit("upc", a.upc, b.upc);
  visit("feat", a.feat, b.feat);
  visit("explicit", a.explicit_, b.explicit_);
  visit("cover", a.cover, b.cover);
}

// A normalised copy: texts trimmed (trim_owned), copyright stripped of leading
// marks, an empty cover dropped. The input is unchanged.
TagSet normalize_tags(const TagSet& tags);

// Keys of the fields in which `got` differs from `wanted`, in the order of tag_keys.
// Texts compare after trim_owned; covers by the SHA-256 of their bytes.
std::vector<std::string> changed_fields(const TagSet& wanted, const TagSet& got);

// The copyright line as the FLAC, M4A and WAV (INFO) writers store it: the normalised
// text after a "℗ " (sound-recording copyright) mark, which normalize_tags strips again
// when the file is read back; empty stays empty. An ID3 TCOP frame holds the text
// without a mark.
std::string stored_copyright(std::string_view copyright);

// The key list joined with ", " as the save worker's message shows it.
std::string join_keys(const std::vector<std::string>& keys);

}  // namespace zavrin
