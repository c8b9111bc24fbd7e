// The MP3 reader: leading ID3v2 tags, an ID3v1 block kept out of the audio, and the
// duration from the first MPEG frame.
#include "tags/id3/read.h"
#include "tags/mp3/duration.h"
#include "tags/read.h"
#include "tags/util/io.h"

namespace zavrin {

namespace {
// The frame window is parsed right away, so its raw bytes can live in one buffer per
// thread that is reused from song to song.
thread_local std::vector<std::uint8_t> scratch;
}  // namespace

Result<ParsedFile, IoError> read_mp3(const File& file, std::uint64_t size, const ReadOptions& options) {
  struct Trim {
    ~Trim() { trim_scratch(scratch); }
  } trim;
  FileLayout::Mp3 layout;
  std::uint64_t pos = 0;
  while (true) {
    const auto head = TRY(read_at(file, size, pos, 10));
    const std::uint64_t tag_size = id3v2_tag_size(head);
    if (head.size() != 10 || tag_size == 0) break;
    auto frames = TRY(read_id3v2_frames_at(file, size, pos, tag_size, options.picture_bytes));
    layout.frames.insert(layout.frames.end(), std::make_move_iterator(frames.begin()),
                         std::make_move_iterator(frames.end()));
    pos = sat_add_u64(pos, tag_size);  // not cut to the file: a tag may claim past it
  }

  std::uint64_t end = size;
  const auto v1 = TRY(read_at(file, size, size >= 128 ? size - 128 : 0, 128));
  if (v1.size() == 128 && v1[0] == 'T' && v1[1] == 'A' && v1[2] == 'G') end = size - 128;
  if (end <= pos) return err(read_error("no audio in this MP3"));

  ParsedFile out;
  out.audio.push_back(ByteRange{pos, end - pos});
  // The first frame is normally within the first few kilobytes: look there first and
  // read the whole 64 KiB search window only when those bytes do not decide.
  constexpr std::uint64_t window_len = 65536, prefix_len = 4096;
  const auto prefix = TRY(read_at_reusing(file, size, pos, prefix_len, scratch));
  std::optional<double> duration;
  if (prefix.size() == prefix_len) duration = mp3_duration_from_prefix(prefix, end - pos);
  else duration = mp3_duration(prefix, end - pos);  // the file ends inside the window
  if (!duration) duration = mp3_duration(TRY(read_at_reusing(file, size, pos, window_len, scratch)), end - pos);
  out.duration = *duration;
  out.tags = tags_from_id3_frames(layout.frames);
  out.layout.variant = std::move(layout);
  out.format = "mp3";
  return out;
}

}  // namespace zavrin
