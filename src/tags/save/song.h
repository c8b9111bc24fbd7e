#pragma once
// Saving one song through a verified replacement: the song file is only read; a
// temporary file beside it receives the new tags and the copied audio, is read back
// and compared, and only then renamed over the song.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "tags/save/job.h"
#include "tags/tagset.h"

namespace zavrin {

// The tags a song should carry, from the job's release values and the item
// (not yet normalised). The job's cover must already have its MIME type.
TagSet wanted_tags(const SaveJob& job, const SongSaveItem& item);

// The job's cover with an empty MIME text replaced by the one its bytes show.
void settle_cover_mime(SaveJob& job);

// The temporary file beside `song`: ".{name}.zavrin-{pid}.tmp", with the name part
// shortened (on a character boundary) so the whole name stays within 255 bytes.
std::filesystem::path temp_path_for(const std::filesystem::path& song, std::uint32_t pid);

// Removes the temporary files that saves of `song` by processes that no longer run
// left beside it (a save that was killed): exactly the names temp_path_for gives for
// some other process id, regular files of this user only, never a link.
void remove_stale_temps(const std::filesystem::path& song);
// Removes a save's temporary file. One that stays (for any reason but not being
// there) is noted: it is left beside the song.
void remove_temp(const std::filesystem::path& temp);

// The steps of one song's save, in the order they run; the first that fails ends the
// song with its outcome, and a failure from SongOpened on removes the temporary file.
enum class SaveStep : std::uint8_t {
  WantedTags,            // the tags the song should carry (wanted_tags)
  CanonicalPath,         // the song's path with links resolved; the file must exist
  FormatKey,             // the format the file name says
  Normalised,            // the wanted tags normalised, in the form the format keeps
  TempCleared,           // the temporary path cleared of what earlier saves left
  SongOpened,            // the song file open for reading, with its starting mark
  UnchangedSinceRead,    // the starting mark is the one the song was read with
  Writable,              // the song is not read-only
  SongRead,              // the song's tags and layout as they stand
  AudioHashed,           // the digest of its audio
  Planned,               // the write plan
  TempWritten,           // the temporary file written and flushed
  TempOpened,            // the temporary file open for reading
  TempRead,              // its tags read back
  TagsReadBack,          // every field as wanted
  AudioCopied,           // the audio bytes exactly as they were
  ChunksInPlace,         // every M4A chunk offset still at the same audio byte
  UnchangedWhileSaving,  // the song file did not change meanwhile
  Replaced,              // the temporary file took the song's place
  NewMarkTaken,          // the song's new state, for the result
};

// Lets tests act between the steps of a save: called after each step from
// TempCleared on that succeeded, with the canonical song path and the temporary path.
struct SaveHooks {
  std::function<void(SaveStep step, const std::filesystem::path& song, const std::filesystem::path& temp)>
      after_step;
};

SongSaveResult save_song(const SaveJob& job, const SongSaveItem& item, const SaveHooks* hooks = nullptr);

// The job with explicit hooks (save_worker runs it without): several songs at once,
// results and progress in job order (src/tags/save/run.cpp). Hooks are called from
// the thread saving that song.
void run_save_job(SaveJob job, const SaveSink& sink, const SaveHooks* hooks);

}  // namespace zavrin
