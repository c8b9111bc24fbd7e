#include "tags/flac/vorbis.h"

#include <array>
#include <utility>

namespace zavrin {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kVorbisKeys{{
    {"TITLE", "title"},
    {"ARTIST", "artist"},
    {"ALBUMARTIST", "albumArtist"},
    {"ALBUM ARTIST", "albumArtist"},
    {"ALBUM", "album"},
    {"DATE", "year"},
    {"YEAR", "year"},
    {"GENRE", "genre"},
    {"TRACKNUMBER", "trackNo"},
    {"TRACKTOTAL", "trackTotal"},
    {"TOTALTRACKS", "trackTotal"},
    {"DISCNUMBER", "discNo"},
    {"DISCTOTAL", "discTotal"},
    {"TOTALDISCS", "discTotal"},
    {"COMPOSER", "writers"},
    {"SONGWRITER", "writers"},
    {"PRODUCER", "producers"},
    {"ISRC", "isrc"},
    {"LABEL", "label"},
    {"PUBLISHER", "label"},
    {"ORGANIZATION", "label"},
    {"COPYRIGHT", "copyright"},
    {"UPC", "upc"},
    {"BARCODE", "upc"},
    {"FEATURING", "feat"},
    {"EXPLICIT", "explicit"},
    {"ITUNESADVISORY", "explicit"},
}};

}  // namespace

std::optional<std::string_view> vorbis_key_field(std::string_view upper_name) {
  for (const auto& [name, key] : kVorbisKeys) {
    if (name == upper_name) return key;
  }
  return std::nullopt;
}

}  // namespace zavrin
