// FLAC files: an optional ID3v2 tag in front, "fLaC", metadata blocks, audio.
// Tags come from Vorbis comments and PICTURE blocks, completed from the ID3 tag;
// the block list is kept so that a writer can rebuild the metadata.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tags/flac/blocks.h"
#include "tags/flac/vorbis.h"
#include "tags/id3/read.h"
#include "tags/read.h"
#include "tags/util/io.h"
#include "tags/util/text.h"
#include "tags/util/window.h"

namespace zavrin {

namespace {

constexpr std::uint8_t kStreamInfo = 0;
constexpr std::uint8_t kVorbisComment = 4;
constexpr std::uint8_t kPicture = 6;
// 127 is forbidden by the format (it would look like a frame sync code).
constexpr std::uint8_t kInvalidBlock = 127;

// How much of a PICTURE body is read when the picture itself is not wanted.
constexpr std::uint64_t kPicturePrefix = 2048;

// Metadata bytes are parsed into owned values right away, so one buffer per thread
// is reused from song to song.
thread_local std::vector<std::uint8_t> scratch;
struct Trim {
  ~Trim() { trim_scratch(scratch); }
};

const char* const kHeaderCutShort = "this FLAC file’s header is cut short";

// Values by TagSet key; a key that is present with an empty value still counts as
// set.
using KeyTable = std::map<std::string, std::string, std::less<>>;

// The fields that take every value their comments give (several ARTIST or GENRE
// comments, as several taggers write them, or COMPOSER and SONGWRITER), joined with
// ", " as the ID3 reader joins the values of one frame. Numbers, the year and the
// explicit mark take their first comment.
bool takes_every_value(std::string_view key) {
  static constexpr std::string_view keys[] = {"title",     "artist", "albumArtist", "album", "genre", "writers",
                                              "producers", "isrc",   "label",       "copyright", "upc", "feat"};
  return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

KeyTable key_table(const std::vector<VorbisComment>& comments) {
  // The values of each key: its first comment's value (which may be empty), then every
  // further value that is not empty and not given before (the same name under
  // ALBUMARTIST and ALBUM ARTIST, say, shows once).
  std::map<std::string, std::vector<std::string>, std::less<>> values;
  for (const VorbisComment& comment : comments) {
    if (comment.name.empty()) continue;  // no "=" or no name: not a tag
    const std::optional<std::string_view> key = vorbis_key_field(vorbis_name_upper(comment.name));
    if (!key) continue;
    std::string trimmed = trim_owned(comment.value);
    auto [it, first] = values.try_emplace(std::string(*key));
    std::vector<std::string>& list = it->second;
    if (first || (takes_every_value(*key) && !trimmed.empty() &&
                  std::find(list.begin(), list.end(), trimmed) == list.end()))
      list.push_back(std::move(trimmed));
  }
  KeyTable table;
  for (auto& [key, list] : values) {
    if (list.size() > 1 && list.front().empty()) list.erase(list.begin());
    table.emplace(key, join_with_commas(list));
  }
  return table;
}

const std::string* find_key(const KeyTable& table, std::string_view key) {
  auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second;
}

// The part of a "3/12" text between the first "/" and the next one (or the end).
std::string_view after_slash(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return {};
  std::string_view rest = text.substr(slash + 1);
  return rest.substr(0, rest.find('/'));
}

// A number and its total from two texts ("trackNo" / "trackTotal").
void read_pair(const KeyTable& table, std::string_view number_key, std::string_view total_key,
               std::uint32_t& number, std::uint32_t& total) {
  const std::string* number_text = find_key(table, number_key);
  const std::string_view text = number_text ? std::string_view(*number_text) : std::string_view();
  number = tag_number_of(text.substr(0, text.find('/')));
  const std::string* total_text = find_key(table, total_key);
  if (total_text && !total_text->empty()) {
    total = tag_number_of(*total_text);
  } else {
    const std::string_view second = after_slash(text);
    total = second.empty() ? 0 : tag_number_of(second);
  }
}

// Fills the keys no comment set from the ID3 tag in front of the stream.
void complete_from_id3(KeyTable& table, const TagSet& id3, bool& explicit_from_id3,
                       std::optional<CoverArt>& cover) {
  const std::pair<const char*, const std::string*> texts[] = {
      {"title", &id3.title},         {"artist", &id3.artist}, {"albumArtist", &id3.albumArtist},
      {"album", &id3.album},         {"genre", &id3.genre},   {"writers", &id3.writers},
      {"producers", &id3.producers}, {"isrc", &id3.isrc},     {"label", &id3.label},
      {"copyright", &id3.copyright}, {"upc", &id3.upc},       {"feat", &id3.feat},
      {"year", &id3.year},
  };
  for (const auto& [key, value] : texts) {
    if (!find_key(table, key) && !value->empty()) table.emplace(key, *value);
  }
  const std::pair<const char*, std::uint32_t> numbers[] = {
      {"trackNo", id3.trackNo}, {"trackTotal", id3.trackTotal},
      {"discNo", id3.discNo},   {"discTotal", id3.discTotal},
  };
  for (const auto& [key, value] : numbers) {
    if (!find_key(table, key) && value != 0) table.emplace(key, std::to_string(value));
  }
  if (!find_key(table, "explicit") && id3.explicit_) explicit_from_id3 = true;
  if (id3.cover) cover = id3.cover;
}

TagSet tags_from_table(const KeyTable& table, bool explicit_from_id3) {
  TagSet tags;
  const std::pair<const char*, std::string*> texts[] = {
      {"title", &tags.title},         {"artist", &tags.artist}, {"albumArtist", &tags.albumArtist},
      {"album", &tags.album},         {"genre", &tags.genre},   {"writers", &tags.writers},
      {"producers", &tags.producers}, {"isrc", &tags.isrc},     {"label", &tags.label},
      {"copyright", &tags.copyright}, {"upc", &tags.upc},       {"feat", &tags.feat},
  };
  for (const auto& [key, field] : texts) {
    if (const std::string* value = find_key(table, key)) *field = *value;
  }
  if (const std::string* year = find_key(table, "year")) tags.year = first_four_chars(*year);
  read_pair(table, "trackNo", "trackTotal", tags.trackNo, tags.trackTotal);
  read_pair(table, "discNo", "discTotal", tags.discNo, tags.discTotal);
  if (explicit_from_id3) {
    tags.explicit_ = true;
  } else if (const std::string* flag = find_key(table, "explicit")) {
    const std::string lower = ascii_lower(*flag);
    tags.explicit_ = lower == "1" || lower == "yes" || lower == "true" || lower == "explicit";
  }
  return tags;
}

std::optional<CoverArt> cover_from_pictures(const std::vector<FlacPicture>& pictures) {
  const std::optional<std::size_t> chosen = flac_cover_index(pictures);
  if (!chosen) return std::nullopt;
  return CoverArt{pictures[*chosen].mime, pictures[*chosen].data};
}

}  // namespace

Result<ParsedFile, IoError> read_flac(const File& file, std::uint64_t file_size, const ReadOptions& options) {
  // An ID3v2 tag in front of the stream (only one is skipped).
  std::uint64_t stream_start = 0;
  FlacLayout layout;
  Trim trim;
  // The metadata blocks normally sit in the first few kilobytes: one read serves them.
  ReadWindow window(file, file_size, file_size, scratch);
  {
    const auto head = TRY(window.read(0, 10));
    if (head.size() == 10) {
      const std::uint64_t tag_size = id3v2_tag_size(head);
      if (tag_size > 0) {
        stream_start = tag_size;
        layout.id3_length = tag_size;
        layout.id3_frames = TRY(read_id3v2_frames_at(file, file_size, 0, tag_size, options.picture_bytes));
      }
    }
  }

  const auto marker = TRY(window.read(stream_start, 4));
  if (marker.size() != 4 || std::string_view(reinterpret_cast<const char*>(marker.data()), 4) != "fLaC") {
    return err(read_error("not a FLAC file"));
  }

  double duration = 0;
  bool have_vendor = false;
  ShortReads short_reads;
  std::uint64_t pos = stream_start + 4;  // no wrap: stream_start is at most 2^28 + 20
  for (;;) {
    const auto header = TRY(window.read(pos, 4));
    if (header.size() < 4) return err(read_error(kHeaderCutShort));
    const std::uint8_t first = header[0];
    const bool last = (first & 0x80) != 0;
    FlacBlock block;
    block.offset = pos;
    block.block_type = first & 0x7F;
    block.length = (std::uint64_t{header[1]} << 16) | (std::uint64_t{header[2]} << 8) | header[3];
    if (block.block_type == kInvalidBlock) return err(read_error(cut_short_message));
    // A body that claims to run past the end of the file means the file was cut
    // short; never let the audio range start beyond the file.
    const std::uint64_t body = pos + 4;
    if (!fits(file_size, body, block.length)) return err(read_error(kHeaderCutShort));
    layout.blocks.push_back(block);

    if (block.block_type == kVorbisComment) {
      VorbisComments found = short_reads.take(parse_vorbis_comment_block(TRY(window.read(body, block.length))));
      layout.vendor = std::move(found.vendor);
      layout.comments.insert(layout.comments.end(), std::make_move_iterator(found.comments.begin()),
                             std::make_move_iterator(found.comments.end()));
      have_vendor = true;
    } else if (block.block_type == kPicture) {
      std::optional<FlacPicture> picture;
      if (!options.picture_bytes && block.length > kPicturePrefix) {
        const auto prefix = TRY(window.read(body, kPicturePrefix));
        if (flac_picture_prefix_decides(prefix)) picture = short_reads.take(parse_flac_picture_block(prefix));
      }
      if (!picture) picture = short_reads.take(parse_flac_picture_block(TRY(window.read(body, block.length))));
      layout.pictures.push_back(std::move(*picture));
    } else if (block.block_type == kStreamInfo) {
      if (const std::optional<double> seconds = streaminfo_duration(TRY(window.read(body, 18)))) duration = *seconds;
    }
    pos = body + block.length;
    if (last) break;
  }
  if (!have_vendor) layout.vendor = std::string(tags_product_name);

  KeyTable table = key_table(layout.comments);
  bool explicit_from_id3 = false;
  std::optional<CoverArt> cover;
  if (!layout.id3_frames.empty())
    complete_from_id3(table, tags_from_id3_frames(layout.id3_frames), explicit_from_id3, cover);

  ParsedFile parsed;
  parsed.tags = tags_from_table(table, explicit_from_id3);
  parsed.tags.cover = cover ? std::move(cover) : cover_from_pictures(layout.pictures);
  parsed.audio.push_back(ByteRange{pos, file_size - pos});
  parsed.layout.variant = std::move(layout);
  parsed.format = "flac";
  parsed.duration = duration;
  if (short_reads.any()) return err(read_error(cut_short_message));
  return parsed;
}

}  // namespace zavrin
