#pragma once
// Reading one song file: format detection by extension, the ParsedFile every reader
// returns, the per-format layouts the writers rebuild files from, and read_tags,
// which dispatches to the format readers.
//
// Who implements what:
//   read_tags, format_of_path, read_mp3 ........ src/tags/read.cpp, src/tags/mp3/
//   parse_id3v2_frames, tags_from_id3_frames ... src/tags/id3/read*.cpp, frames.cpp
//   read_flac ................................... src/tags/flac/
//   read_wav, read_aiff ......................... src/tags/riff/
//   read_m4a .................................... src/tags/mp4/
// Every reader reads through read_at (tags/util/io.h), never reads past a buffer, and
// fails with cut_short_message when its parses came up short but nothing else failed.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"
#include "tags/flac/flac_layout.h"
#include "tags/id3/frames.h"
#include "tags/mp4/mp4_layout.h"
#include "tags/riff/riff_layout.h"
#include "tags/tagset.h"

namespace zavrin {

// ---- format keys ----
// "mp3", "wav", "aiff", "flac", "m4a" (static texts).
// By the extension of the last component, lower-cased: wav, wave → "wav"; aif, aiff,
// aifc → "aiff"; flac; mp3; m4a, mp4, alac → "m4a". None for no extension, a
// component whose only "." is its first character, ".." or non-UTF-8 names.
std::optional<std::string_view> format_of_path(const std::filesystem::path& path);

// ---- layouts ----

// One byte range of a file.
struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  bool operator==(const ByteRange&) const = default;
};

// RiffChunk, FlacBlock, FlacPicture, FlacLayout, Mp4Atom and AtomSpan come from the
// format folders' layout headers.
struct FileLayout {
  struct Mp3 {
    std::vector<Id3Frame> frames;  // every leading ID3v2 tag, in file order
  };
  struct Riff {
    std::string form_type;          // "WAVE", "AIFF" or "AIFC"
    std::vector<Id3Frame> frames;   // of every "id3 " / "ID3 " chunk
    std::vector<RiffChunk> chunks;  // every top-level chunk
    // Where the tags appended after the chunks that end the file start (an APEv2 tag
    // and an ID3v1 block): a save carries them over as they are, at the end.
    std::optional<std::uint64_t> trailer_at;
  };
  using Flac = FlacLayout;
  struct Mp4 {
    std::vector<Mp4Atom> atoms;
    std::vector<std::uint8_t> moov_bytes;  // the whole first "moov" atom
    Mp4Atom moov;
    AtomSpan moov_root;
    std::optional<AtomSpan> ilst;  // moov/udta/meta/ilst inside moov_bytes
    // The bytes after the last top-level atom the walk could read (none: length 0);
    // a save carries them over as they are.
    ByteRange tail;
  };
  std::variant<Mp3, Riff, Flac, Mp4> variant;
};

// What reading one song yields.
struct ParsedFile {
  TagSet tags;                   // as read, not normalised
  std::vector<ByteRange> audio;  // the bytes a save must carry over, in file order
  FileLayout layout;
  std::string format;            // the format key
  double duration = 0;           // seconds; 0 when the file does not tell
};

// ---- reading ----

struct ReadOptions {
  // False: the bytes of embedded pictures are not read, only enough of each to tell
  // a picture from an empty one. tags.cover then holds only its first bytes and the
  // layout is not fit for a save; everything else reads as with true.
  bool picture_bytes = true;
};

// Reads the file with the reader of `format`; a read whose bytes came up short fails
// with "this file is cut short or damaged". Errors made here carry code 0 and a
// message for the user; others are the OS error.
Result<ParsedFile, IoError> read_tags(const File& file, std::uint64_t file_size,
                                      std::string_view format, const ReadOptions& options = {});

// The per-format readers that read_tags dispatches to.
Result<ParsedFile, IoError> read_mp3(const File& file, std::uint64_t file_size,
                                        const ReadOptions& options = {});
Result<ParsedFile, IoError> read_flac(const File& file, std::uint64_t file_size,
                                         const ReadOptions& options = {});
Result<ParsedFile, IoError> read_wav(const File& file, std::uint64_t file_size,
                                        const ReadOptions& options = {});
Result<ParsedFile, IoError> read_aiff(const File& file, std::uint64_t file_size,
                                         const ReadOptions& options = {});
Result<ParsedFile, IoError> read_m4a(const File& file, std::uint64_t file_size,
                                        const ReadOptions& options = {});

// The message of a read (or a save's plan) whose bytes came up short.
inline constexpr const char* cut_short_message = "this file is cut short or damaged";

}  // namespace zavrin
