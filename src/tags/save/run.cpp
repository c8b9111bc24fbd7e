#include "tags/save/run.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/folders.h"
#include "platform/on_failure.h"
#include "platform/save_files.h"
#include "platform/thread.h"
#include "tags/util/io.h"

namespace zavrin {

namespace {

// Songs saved together leave at least this much of their disk free.
constexpr std::uint64_t room_margin = 64ull << 20;
// A temporary file is the song with its new tags: the cover, the texts and padding.
constexpr std::uint64_t room_for_tags = 1ull << 20;

// What the job's threads share. The thread that runs the job owns it together with
// the helpers (each holds a reference), and waits for every helper before the job
// it points at goes away.
struct Run {
  const SaveJob* job = nullptr;
  const SaveHooks* hooks = nullptr;
  std::vector<SongClaim> claims;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<SongSaveResult>> results;
  std::size_t next = 0;              // the next song to start, in job order
  std::vector<std::size_t> saving;   // songs started and not yet done
  unsigned helpers = 0;              // helper threads still running
  bool stopping = false;             // the job's thread failed: start no more songs

  // With the lock held: whether the next song may start now.
  bool next_may_start() {
    if (next >= claims.size()) return true;  // nothing left: the helper ends
    if (saving.empty()) return true;         // alone, a song saves as it always did
    std::vector<const SongClaim*> others;
    for (std::size_t i : saving) others.push_back(&claims[i]);
    std::error_code ec;
    auto space = std::filesystem::space(claims[next].song, ec);
    std::optional<std::uint64_t> available;
    if (!ec) available = space.available;
    return may_save_alongside(claims[next], others, available);
  }

  // A helper's body: takes the songs one after the other, in job order, as soon as
  // each may start, until none is left or the job stops. A helper whose thread fails
  // mid-song leaves that song a stand-in result and still counts itself out, so the
  // job never waits for it forever.
  void help() {
    std::unique_lock lock(mutex);
    CountOut count_out{*this, lock};
    for (;;) {
      changed.wait(lock, [&] { return stopping || next_may_start(); });
      if (stopping || next >= claims.size()) break;
      const std::size_t i = next++;
      saving.push_back(i);
      lock.unlock();
      {
        // A thread that fails mid-song leaves the song a stand-in result.
        OnFailure stand_in([&] { finish_song(i, stopped_song_result(job->songs[i])); });
        finish_song(i, save_song(*job, job->songs[i], hooks));
      }
      lock.lock();
    }
  }

  // Ends a helper: one helper fewer, whichever way help() is left.
  struct CountOut {
    Run& run;
    std::unique_lock<std::mutex>& lock;
    ~CountOut() {
      if (!lock.owns_lock()) lock.lock();
      --run.helpers;
      run.changed.notify_all();
    }
  };

  // Hands song i's result over, with the lock not held.
  void finish_song(std::size_t i, SongSaveResult r) {
    std::lock_guard guard(mutex);
    results[i] = std::move(r);
    saving.erase(std::find(saving.begin(), saving.end(), i));
    changed.notify_all();
  }

  // When the job's own thread fails: no song starts any more, and the songs in flight
  // finish (every one of them is verified before it replaces its song) before the job
  // goes away, so nothing is still being replaced after the stand-in results went out.
  void stop_and_wait() {
    std::unique_lock lock(mutex);
    stopping = true;
    changed.notify_all();
    changed.wait(lock, [&] { return helpers == 0; });
  }
};

}  // namespace

unsigned default_songs_at_once() { return std::clamp(logical_processor_count(), 1u, 16u); }

SongClaim claim_of(const SaveJob& job, const SongSaveItem& item) {
  SongClaim c;
  std::error_code ec;
  c.song = std::filesystem::canonical(item.path, ec);
  if (ec) c.song = std::filesystem::absolute(item.path, ec).lexically_normal();
  c.temp = temp_path_for(c.song, current_process_id());
  const std::uint64_t cover = job.cover ? job.cover->data.size() : 0;
  c.room = sat_add_u64(sat_add_u64(item.mark.size, cover), room_for_tags);
  return c;
}

bool may_save_alongside(const SongClaim& next, const std::vector<const SongClaim*>& others,
                        std::optional<std::uint64_t> available) {
  std::uint64_t needed = sat_add_u64(next.room, room_margin);
  for (const SongClaim* o : others) {
    // The same song twice (or two names whose temporary files would be one) waits,
    // so the second sees the first one's result on disk as it would one at a time.
    if (o->song == next.song || o->temp == next.temp || o->temp == next.song || o->song == next.temp)
      return false;
    needed = sat_add_u64(needed, o->room);
  }
  return available && *available >= needed;
}

void run_save_job(SaveJob job, const SaveSink& sink, const SaveHooks* hooks, unsigned songs_at_once) {
  settle_cover_mime(job);
  const std::size_t total = job.songs.size();
  auto run = std::make_shared<Run>();
  run->job = &job;
  run->hooks = hooks;
  run->results.resize(total);
  run->claims.reserve(total);
  for (const auto& item : job.songs) run->claims.push_back(claim_of(job, item));

  unsigned wanted = songs_at_once == 0 ? default_songs_at_once() : songs_at_once;
  wanted = static_cast<unsigned>(std::min<std::size_t>(wanted, total));
  if (wanted > 1) {
    for (unsigned k = 0; k < wanted; ++k) {
      {
        std::lock_guard lock(run->mutex);
        ++run->helpers;
      }
      if (!start_named_thread("save " + std::to_string(k + 1), [run] { run->help(); })) {
        std::lock_guard lock(run->mutex);
        --run->helpers;
        break;
      }
    }
  }

  OnFailure stop_on_failure([&run] { run->stop_and_wait(); });
  SaveFinished finished;
  finished.results.reserve(total);
  std::unique_lock lock(run->mutex);
  if (run->helpers == 0) {
    // One song at a time on this thread (asked for, or no helper could start).
    lock.unlock();
    run->helpers = 1;
    run->help();
    lock.lock();
  }
  // Results go out in job order: a song's progress waits for the songs before it.
  while (finished.results.size() < total) {
    const std::size_t i = finished.results.size();
    run->changed.wait(lock, [&] { return run->results[i].has_value(); });
    finished.results.push_back(std::move(*run->results[i]));
    lock.unlock();
    if (sink.progress) (void)sink.progress(SaveProgress{finished.results.size(), total});
    lock.lock();
  }
  run->changed.wait(lock, [&] { return run->helpers == 0; });
  lock.unlock();
  if (sink.finished) (void)sink.finished(std::move(finished));
}

void run_save_job(SaveJob job, const SaveSink& sink, const SaveHooks* hooks) {
  run_save_job(std::move(job), sink, hooks, 0);
}

}  // namespace zavrin
