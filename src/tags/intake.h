#pragma once
// The intake: a set of dropped or chosen paths (files and folders) becomes one
// IntakeResult — the songs found, read and put in track order, the values most of
// them share, the first cover, the disc count, and the files that could not be read.
// It runs on a reader thread and never touches the application state.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tags/tagset.h"
#include "tags/track_fields.h"
#include "tags/util/picture.h"

namespace zavrin {

struct IntakeCover {
  std::string mime;  // "image/png" when the bytes start 89 50, else "image/jpeg"
  std::vector<std::uint8_t> data;
  std::optional<PictureSize> size;
  bool cmyk = false;
};

// One song found and read: its track fields (track_fields_from_tags; the genre is
// empty when it equals the release genre) and what the file told.
struct IntakeTrack : TrackFields {
  std::filesystem::path path;  // as found
  std::string file_name;       // last component as UTF-8 (U+FFFD for invalid bytes)
  std::string format;          // format key
  double duration = 0;
  std::uint64_t file_size = 0;  // taken after the tags were read
  double modified_ms = 0;       // ms since 1970 UTC, taken after the tags were read
};

struct UnreadableFile {
  std::string file_name;
  std::string message;
};

struct IntakeResult {
  std::string album;
  std::string artist;  // most common album artist, else most common artist
  std::string year;
  std::string genre;
  std::string label;
  std::string upc;
  std::optional<IntakeCover> cover;
  std::int32_t discs = 0;  // at least 1 once a song file was found
  std::vector<IntakeTrack> tracks;         // in track order
  std::vector<UnreadableFile> unreadable;  // in the order met
  // Songs left out because the release they are added to holds their files already.
  std::size_t already_in_release = 0;
};

// One song read, before it becomes an IntakeTrack.
struct IntakeItem {
  std::filesystem::path path;
  std::string file_name;  // the path's last component as text (the track order reads it)
  TagSet tags;  // normalised
  std::string format;
  double duration = 0;
  std::uint64_t file_size = 0;
  double modified_ms = 0;
};

// Reads a release from the paths. Never fails: problems end up in `unreadable`
// or are skipped silently (hidden names, links, non-song files, deep folders).
// A file is read once, however many names lead to it (same path, or same device
// and inode). For an add, `already` holds the paths of the release's songs: a song
// that is one of those files is left out and counted in `already_in_release`.
IntakeResult read_release(const std::vector<std::filesystem::path>& paths,
                          const std::vector<std::filesystem::path>& already = {});

// Appends the song files under `paths` to `found`: a folder at depth 0 or 1 is listed
// (entries in natural order), deeper ones are ignored; only regular files with a song
// extension count, each path once.
void collect_audio_files(const std::vector<std::filesystem::path>& paths, int depth,
                         std::vector<std::filesystem::path>& found);

// The track order: tag track number, else the file name's leading number, else
// 1000000; ties by the natural order of the file names.
bool track_order_less(const IntakeItem& a, const IntakeItem& b);

// The number of 1 to 3 ASCII digits that starts the file name (after blanks); 0 = none.
std::uint32_t number_from_file_name(const std::filesystem::path& path);

// Posts the result of one read; false when the event loop has ended (the result is
// then dropped). The flag is the add flag.
using IntakePoster = std::function<bool(IntakeResult&&, bool add)>;

// Bodies of the reader threads: run read_release and post exactly one result, with the
// add flag false (a new release) or true (tracks added to the open one, whose song
// paths are `already`).
void read_release_thread(std::vector<std::filesystem::path> paths, const IntakePoster& post);
void add_tracks_thread(std::vector<std::filesystem::path> paths, std::vector<std::filesystem::path> already,
                       const IntakePoster& post);

}  // namespace zavrin
