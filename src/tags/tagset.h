#pragma once
// The tags of one song, whatever its file format: readers fill it, the save worker
// builds the one a song should carry, and both sides of every read-back comparison
// go through normalize_tags before changed_fields compares them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavrin {

// One embedded picture. `mime` is "image/jpeg" or "image/png".
struct CoverArt {
  std::string mime;
  std::vector<std::uint8_t> data;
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
};

// Every key in the fixed order of change lists.
inline constexpr const char* tag_keys[] = {
    "title",     "artist",    "albumArtist", "album", "year",      "genre", "trackNo",
    "trackTotal", "discNo",   "discTotal",   "writers", "producers", "isrc", "label",
    "copyright", "upc",       "feat",        "explicit", "cover"};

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
