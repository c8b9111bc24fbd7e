// WAV (RIFF) and AIFF/AIFC (FORM) files share one reader: the chunk walk, then a
// second pass over the chunks that carry tags or the duration. The audio
// chunk's body is never read.
#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tags/id3/read.h"
#include "tags/read.h"
#include "tags/riff/chunks.h"
#include "tags/util/io.h"
#include "tags/util/text.h"

namespace zavrin {

namespace {

// What sets the two formats apart for read_riff, which is otherwise shared. `order` has two uses:
// it is the byte order of the chunk walk, and it selects which tag and duration chunks are looked
// at.
struct RiffKind {
  ChunkOrder order;
  std::string_view audio_id;
  std::string_view format;
  const char* not_this_kind;
};

constexpr RiffKind kWav{ChunkOrder::Little, "data", "wav", "not a WAV file"};
constexpr RiffKind kAiff{ChunkOrder::Big, "SSND", "aiff", "not an AIFF file"};

// Values of LIST/INFO, NAME and AUTH by TagSet key; a later one replaces an
// earlier one, even an empty one.
using StoredValues = std::map<std::string, std::string, std::less<>>;

// Items whose id maps to no key are skipped. ITRK and IPRT share "trackNo", so the later of them
// wins. NULs are stripped before the trim, so "Rock " followed by a NUL ends up as "Rock".
void read_info_list(std::span<const std::uint8_t> body, StoredValues& values) {
  for (const InfoItemSpan& item : info_items(body)) {
    if (const std::optional<std::string_view> key = riff_info_field(item.id)) {
      values[std::string(*key)] = trim_owned(strip_trailing_nuls(lossy_utf8(body.subspan(item.offset, item.length))));
    }
  }
}

// Seconds from the 80-bit extended sample rate of an AIFF "COMM" body.
std::optional<double> comm_duration(std::span<const std::uint8_t> body) {
  if (body.size() < 18) return std::nullopt;
  // The mask drops the sign bit. The mantissa carries its integer bit at the top, so the rate is
  // mantissa * 2^(exponent - 16383 - 63), hence 16446. For 44100 Hz the exponent is 16398 and the
  // mantissa 44100 * 2^48: scaling by 2^-48 gives 44100.
  const int exponent = ((body[8] << 8) | body[9]) & 0x7FFF;
  const std::uint64_t mantissa = load_u64_be(body.data() + 10);
  const double rate = std::ldexp(static_cast<double>(mantissa), exponent - 16446);
  // A zero mantissa gives 0 and a very large exponent gives infinity; neither yields a duration.
  if (!(rate > 0) || !std::isfinite(rate)) return std::nullopt;
  return load_u32_be(body.data() + 2) / rate;
}

// Skips the 8-byte chunk header and reads at most `limit` bytes. A small chunk gives fewer, so
// callers that use fixed offsets check the length first.
Result<std::vector<std::uint8_t>, IoError> chunk_body(const File& file, std::uint64_t file_size,
                                                      const RiffChunk& chunk, std::uint64_t limit) {
  return read_at(file, file_size, chunk.offset + 8, std::min(chunk.size, limit));
}

// ID3 frames win: a stored value only fills a field they left empty, and track 0 counts as empty.
// A year of "2004-05-01" is stored as "2004".
void fill_from_stored(TagSet& tags, const StoredValues& values) {
  auto fill = [&](std::string_view key, std::string& field, bool year) {
    auto it = values.find(key);
    if (it == values.end() || it->second.empty() || !field.empty()) return;
    field = year ? first_four_chars(it->second) : it->second;
  };
  fill("title", tags.title, false);
  fill("artist", tags.artist, false);
  fill("album", tags.album, false);
  fill("genre", tags.genre, false);
  fill("copyright", tags.copyright, false);
  fill("year", tags.year, true);
  auto track = values.find("trackNo");
  if (track != values.end() && tags.trackNo == 0) tags.trackNo = tag_number_of(track->second);
}

Result<ParsedFile, IoError> read_riff(const File& file, std::uint64_t file_size, const RiffKind& kind,
                                      const ReadOptions& options) {
  const auto head = TRY(read_at(file, file_size, 0, 12));
  // Four bytes are enough to judge the magic; with 4 to 11 bytes `form` stays empty and the form
  // check below refuses the file.
  if (head.size() < 4) return err(read_error(kind.not_this_kind));
  const std::string magic = latin1_to_utf8(std::span<const std::uint8_t>(head.data(), 4));
  const std::string form =
      head.size() == 12 ? latin1_to_utf8(std::span<const std::uint8_t>(head.data() + 8, 4)) : std::string();
  if (kind.order == ChunkOrder::Little) {
    if (magic == "RF64") return err(read_error(with_product_name("{} can’t save into RF64 files (WAVs over 4 GB) yet")));
    if (magic != "RIFF" || form != "WAVE") return err(read_error(kind.not_this_kind));
  } else if (magic != "FORM" || (form != "AIFF" && form != "AIFC")) {
    return err(read_error(kind.not_this_kind));
  }

  ChunkWalk walk = TRY(walk_chunks(file, file_size, kind.order, kind.audio_id));
  if (!walk.audio) return err(read_error("no audio in this file"));
  const RiffChunk& audio = walk.chunks[*walk.audio];

  FileLayout::Riff layout;
  layout.form_type = form;
  layout.trailer_at = walk.trailer_at;
  StoredValues values;
  double duration = 0;
  // Appends to `layout.frames` in file order, chunks first and then the tail. A save builds its
  // new tag from this list.
  auto take_id3 = [&](std::uint64_t at, std::uint64_t length) -> Status<IoError> {
    for (Id3Frame& frame : TRY(read_id3v2_frames_at(file, file_size, at, length, options.picture_bytes)))
      layout.frames.push_back(std::move(frame));
    return Ok{};
  };
  for (const RiffChunk& chunk : walk.chunks) {
    if (chunk.id == "id3 " || chunk.id == "ID3 ") {
      TRY(take_id3(chunk.offset + 8, chunk.size));
    } else if (kind.order == ChunkOrder::Little && chunk.id == "fmt ") {
      const auto body = TRY(chunk_body(file, file_size, chunk, 16));
      // The average bytes per second sit at offset 8, so 12 bytes are needed. 1,764,000 audio
      // bytes at 176,400 per second give 10 seconds; a rate of 0 leaves `duration` as it was.
      if (body.size() >= 12) {
        const std::uint32_t bytes_per_second = load_u32_le(body.data() + 8);
        if (bytes_per_second != 0) duration = static_cast<double>(audio.size) / bytes_per_second;
      }
    } else if (kind.order == ChunkOrder::Little && chunk.id == "LIST") {
      read_info_list(TRY(chunk_body(file, file_size, chunk, chunk.size)), values);
    } else if (kind.order == ChunkOrder::Big && chunk.id == "COMM") {
      // AIFC puts compression details after these 18 bytes; the duration does not need them.
      if (const std::optional<double> seconds = comm_duration(TRY(chunk_body(file, file_size, chunk, 18))))
        duration = *seconds;
    } else if (kind.order == ChunkOrder::Big && (chunk.id == "NAME" || chunk.id == "AUTH")) {
      const auto body = TRY(chunk_body(file, file_size, chunk, chunk.size));
      values[chunk.id == "NAME" ? "title" : "artist"] = trim_owned(strip_trailing_nuls(latin1_to_utf8(body)));
    }
  }

  // Raw ID3v2 tags some taggers append after the chunks (one after another when
  // several did): their frames count, and are kept by a save, like those of a tag chunk.
  const std::uint64_t tail_limit = walk.trailer_at.value_or(file_size);
  // This has to run before `walk.chunks` is moved into the layout, since the scan starts where the
  // last chunk ends.
  for (const RawTag& tag : TRY(raw_id3v2_tags(file, file_size, chunks_end(walk.chunks), tail_limit)))
    TRY(take_id3(tag.offset, tag.length));

  ParsedFile parsed;
  parsed.tags = tags_from_id3_frames(layout.frames);
  fill_from_stored(parsed.tags, values);
  // The range covers the body alone: a chunk at offset 36 with size 1000 gives offset 44 and
  // length 1000, without header or pad byte.
  parsed.audio.push_back(ByteRange{audio.offset + 8, audio.size});
  layout.chunks = std::move(walk.chunks);
  parsed.layout.variant = std::move(layout);
  parsed.format = std::string(kind.format);
  parsed.duration = duration;
  if (walk.cut_short) return err(read_error(cut_short_message));
  return parsed;
}

}  // namespace

Result<ParsedFile, IoError> read_wav(const File& file, std::uint64_t file_size, const ReadOptions& options) {
  return read_riff(file, file_size, kWav, options);
}

Result<ParsedFile, IoError> read_aiff(const File& file, std::uint64_t file_size, const ReadOptions& options) {
  return read_riff(file, file_size, kAiff, options);
}

}  // namespace zavrin
