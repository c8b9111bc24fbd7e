#include "tags/flac/vorbis.h"

#include <algorithm>
#include <array>
#include <utility>

#include "tags/util/io.h"
#include "tags/util/text.h"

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

std::string vorbis_name_upper(std::string_view name) {
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? ascii_upper(name) : unicode_upper(name);
}

Partial<VorbisComments> parse_vorbis_comment_block(std::span<const std::uint8_t> body) {
  const std::uint64_t size = body.size();
  ByteReader read(body);
  Partial<VorbisComments> out;
  const std::uint64_t vendor_length = read.u32_le(0);
  const std::uint64_t vendor_start = std::min<std::uint64_t>(4, size);
  const std::uint64_t vendor_end = std::min<std::uint64_t>(4 + vendor_length, size);
  out.value.vendor = lossy_utf8(body.subspan(vendor_start, vendor_end - vendor_start));
  const std::uint64_t count_at = 4 + vendor_length;
  if (!fits(size, count_at, 4)) {  // this covers a body too short for the vendor length too
    out.cut_short = true;
    return out;
  }
  std::uint64_t remaining = load_u32_le(body.data() + count_at);
  std::uint64_t pos = count_at + 4;
  while (remaining > 0 && fits(size, pos, 4)) {
    --remaining;
    const std::uint64_t length = load_u32_le(body.data() + pos);
    const std::uint64_t start = pos + 4;
    const std::uint64_t end = std::min<std::uint64_t>(start + length, size);
    pos = start + length;  // both terms below 2^33: no wrap
    const std::string text = lossy_utf8(body.subspan(start, end - start));
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    out.value.comments.emplace_back(text.substr(0, equals), text.substr(equals + 1));
  }
  return out;
}

}  // namespace zavrin
