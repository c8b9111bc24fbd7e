#pragma once
// What the shell hands to the save worker and what comes back: one job of songs,
// a progress count after every song and one result per song at the end.
// The worker never sees the app: it reports through a SaveSink of plain callbacks.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tags/tagset.h"
#include "tags/track_fields.h"

namespace zavrin {

// What identifies a song file's state: its size and last-write time.
struct FileMark {
  std::uint64_t size = 0;
  double modified_ms = 0.0;  // milliseconds since 1970-01-01 00:00 UTC
  bool operator==(const FileMark&) const = default;
};

// A last-write time given as whole seconds and nanoseconds since 1970 (the form the
// file system gives it) and a size. A time before 1970 counts as 0.
FileMark file_mark_from_times(std::int64_t seconds, std::int64_t nanoseconds, std::uint64_t size);

// True when a file whose state is now `current` counts as changed since `recorded`:
// the sizes differ or the times differ by more than 1 ms.
bool file_changed_since(const FileMark& recorded, const FileMark& current);

// How the save of one song ended. The numbers are the failure classes as the
// tagtool's JSON shows them.
enum class SaveOutcome : std::uint8_t {
  Changed = 0,        // the song file changed (since it was read, or while it was saved)
  FolderRefused = 1,  // the folder is not writable
  Locked = 2,         // the song file is read-only
  DiskFull = 3,       // the disk is full (or the file too large to write)
  InUse = 4,          // another program has the file open
  Failed = 5,         // reading, writing or verifying failed
  Saved = 255,        // success
};

// The exact messages of the fixed failure texts.
std::string msg_changed_since_read();    // "the file changed since Zavrin read it"
std::string msg_changed_while_saving();  // "the file changed while Zavrin was saving it"
std::string msg_folder_locked();         // "Zavrin can’t write in this folder"
std::string msg_song_locked();           // "the song is locked"
std::string msg_disk_full();             // "the disk is full"
std::string msg_in_use();                // "another app has the file open"
std::string msg_song_gone();             // "the song is no longer there" (Changed)
std::string msg_folder_keeps_song();     // "this folder doesn’t allow replacing the song" (FolderRefused)
std::string msg_file_too_large();        // "the file is larger than this system lets Zavrin write" (DiskFull)

struct SaveError {
  std::string message;
  SaveOutcome outcome = SaveOutcome::Failed;
};

// One song of a job: the track's fields as the editor has them, and its file.
// `mark` is the state recorded when the song was read or last saved.
struct SongSaveItem : TrackFields {
  FileMark mark;
  std::filesystem::path path;
};

struct SaveJob {
  std::string album;         // the release title
  std::string album_artist;  // the release artist
  std::string year;          // as typed
  std::string genre;
  std::string label;
  std::string upc;
  std::string copyright;         // the release's copyright line
  std::optional<CoverArt> cover;  // its MIME text may be empty
  std::uint32_t disc_total = 0;   // 0 counts as 1
  std::vector<SongSaveItem> songs;  // in release order
};

struct SongSaveResult {
  std::optional<FileMark> mark;  // the new state on success; absent on failure
  std::filesystem::path path;    // the item's path as the job gave it
  std::string message;           // empty on success
  bool ok = false;
  SaveOutcome outcome = SaveOutcome::Saved;
};

struct SaveProgress {
  std::uint64_t saved = 0;  // songs finished so far
  std::uint64_t total = 0;  // songs in the job
};

struct SaveFinished {
  std::vector<SongSaveResult> results;  // one per song, in job order
};

// The result of a song whose save stopped before it had one (its thread failed).
// A file that no longer is as the job found it was replaced (by this save, after all
// its checks, or by another program) and must be read again: Changed; any other was
// left untouched: Failed.
SongSaveResult stopped_song_result(const SongSaveItem& item);

// Where the worker posts. Each callback returns false once the event loop has ended;
// the worker then drops that event and carries on.
struct SaveSink {
  std::function<bool(SaveProgress)> progress;
  std::function<bool(SaveFinished)> finished;
};

// The save worker's thread body: saves every song of the job through a verified
// replacement, posts SaveProgress after each song and one SaveFinished at the end.
void save_worker(SaveJob job, SaveSink sink);

}  // namespace zavrin
