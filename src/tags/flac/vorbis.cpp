/*
 * Translates between Vorbis comment names and TagSet keys through one ordered table, and splits a
 * VORBIS_COMMENT body into its vendor text and comments. The parser keeps each comment's stored
 * bytes beside the decoded name and value; it does no key lookup itself. To find a comment's
 * field, a caller first upper-cases the name, then looks it up.
 */
#include "tags/flac/vorbis.h"

#include <algorithm>
#include <array>
#include <utility>

#include "tags/util/io.h"
#include "tags/util/text.h"

namespace zavrin {

namespace {

// Comment names and the TagSet key each fills; a key's first name is the one the
// writer writes.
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
    {"BARCODE", "upc"},
    {"UPC", "upc"},
    {"FEATURING", "feat"},
    {"ITUNESADVISORY", "explicit"},
    {"EXPLICIT", "explicit"},
}};

}  // namespace

std::string_view vorbis_name_of_key(std::string_view key) {
  // Table order decides the result: "year" gives "DATE" because that row stands before "YEAR".
  for (const auto& [name, k] : kVorbisKeys) {
    if (k == key) return name;
  }
  return {};
}

std::optional<std::string_view> vorbis_key_field(std::string_view upper_name) {
  for (const auto& [name, key] : kVorbisKeys) {
    if (name == upper_name) return key;
  }
  return std::nullopt;
}

std::string vorbis_name_upper(std::string_view name) {
  // Plain ASCII names take the short path; a name such as "tıtle" needs the Unicode mapping to
  // become "TITLE".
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
  // Does no bounds check of its own, so both ends must already be clamped to the body, with `from`
  // not after `to`.
  const auto bytes_at = [&](std::uint64_t from, std::uint64_t to) {
    return std::string(reinterpret_cast<const char*>(body.data() + from), to - from);
  };
  out.value.vendor = bytes_at(vendor_start, vendor_end);
  const std::uint64_t count_at = 4 + vendor_length;
  if (!fits(size, count_at, 4)) {  // this covers a body too short for the vendor length too
    out.cut_short = true;
    return out;
  }
  std::uint64_t remaining = load_u32_le(body.data() + count_at);
  std::uint64_t pos = count_at + 4;
  // The stored count is only an upper limit: the loop also ends once no full length field is left.
  while (remaining > 0 && fits(size, pos, 4)) {
    --remaining;
    const std::uint64_t length = load_u32_le(body.data() + pos);
    const std::uint64_t start = pos + 4;
    const std::uint64_t end = std::min<std::uint64_t>(start + length, size);
    // Moves by the claimed length, not the clamped one. In a 20-byte body, a comment at 10
    // claiming 100 bytes keeps bytes 14 to 19, and `pos` becomes 114, which ends the loop.
    pos = start + length;  // both terms below 2^33: no wrap
    VorbisComment comment;
    comment.stored = bytes_at(start, end);
    // No invalid sequence decodes to "=", so the first "=" of the text is the first
    // "=" of the bytes.
    const std::size_t equals = comment.stored.find('=');
    if (equals != std::string::npos && equals != 0) {
      comment.name = lossy_utf8(std::string_view(comment.stored).substr(0, equals));
      comment.value = lossy_utf8(std::string_view(comment.stored).substr(equals + 1));
    }
    out.value.comments.push_back(std::move(comment));
  }
  return out;
}

}  // namespace zavrin
