#pragma once
// Running a save job: several songs are saved at once, each through its own verified
// replacement (every step of a song in its order, on one thread), while the results
// and the progress go out in job order from the thread that runs the job.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "tags/save/job.h"
#include "tags/save/song.h"

namespace zavrin {

// How many songs a job saves at once when none is asked for: most of a save's time
// is SHA-256 over the audio (twice) and flushing to disk, so one song per core, up
// to 16. Each song in flight holds two 1 MiB blocks and its new tags.
unsigned default_songs_at_once();

// run_save_job with the number of songs saved at once (0 = default_songs_at_once).
// Hooks are then called from the thread saving that song.
void run_save_job(SaveJob job, const SaveSink& sink, const SaveHooks* hooks, unsigned songs_at_once);

// What keeps two songs of a job apart while they are saved at the same time.
struct SongClaim {
  std::filesystem::path song;  // canonical when it resolves, else the absolute path
  std::filesystem::path temp;  // its temporary file
  std::uint64_t room = 0;      // bytes its temporary file may take, at most about
};

SongClaim claim_of(const SaveJob& job, const SongSaveItem& item);

// True when `next` may start while `others` are being saved: it shares neither song
// nor temporary file with any of them, and the disk holding it has room for all of
// their temporary files at once (`available` bytes, none when unknown) with a margin
// to spare, so that saving together never fills a disk that one at a time would not.
bool may_save_alongside(const SongClaim& next, const std::vector<const SongClaim*>& others,
                        std::optional<std::uint64_t> available);

}  // namespace zavrin
