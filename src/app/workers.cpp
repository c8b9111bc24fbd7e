#include "app/workers.h"

#include "diag/fatal.h"
#include "platform/files.h"
#include "platform/on_failure.h"
#include "platform/thread.h"
#include "tags/intake.h"
#include "ui/events.h"

namespace zavrin {
namespace {
ThreadStarter g_starter;             // UI thread only
std::function<void()> g_fault;       // UI thread only; each worker takes a copy

void run_fault(const std::function<void()>& fault) {
  if (fault) fault();
}

// The stand-in results of a save that stopped: every song failed.
std::vector<SongSaveResult> stopped_results(const std::vector<SongSaveItem>& songs) {
  std::vector<SongSaveResult> out;
  out.reserve(songs.size());
  for (const auto& s : songs) out.push_back(stopped_song_result(s));
  return out;
}

}  // namespace

void start_worker(std::string name, std::function<void()> body) {
  bool started = g_starter ? g_starter(name, std::move(body)) : start_named_thread(name, std::move(body));
  if (!started) fatal("could not start a worker thread");
}

void start_reader(std::vector<std::filesystem::path> paths, bool add, EventSender sender) {
  start_worker("", [paths = std::move(paths), add, sender = std::move(sender), fault = g_fault]() mutable {
    bool posted = false;
    OnFailure stand_in([&] {
      if (!posted) (void)sender.send(UserEvent::ReleaseRead{IntakeResult{}, add, true});
    });
    IntakePoster bound = bind_intake_poster(sender);
    IntakePoster post = [&](IntakeResult&& result, bool a) {
      run_fault(fault);
      posted = true;
      return bound(std::move(result), a);
    };
    if (add) {
      add_tracks_thread(std::move(paths), post);
    } else {
      read_release_thread(std::move(paths), post);
    }
  });
}

void start_save_worker(SaveJob job, EventSender sender, std::uint64_t save_id) {
  start_worker("", [job = std::move(job), sender = std::move(sender), save_id, fault = g_fault]() mutable {
    const std::vector<SongSaveItem> songs = job.songs;
    bool finished = false;
    OnFailure stand_in([&] {
      if (!finished) (void)sender.send(UserEvent::SaveFinished{stopped_results(songs), save_id});
    });
    SaveSink bound = bind_save_sink(sender, save_id);
    SaveSink sink;
    sink.progress = [&](SaveProgress p) {
      run_fault(fault);
      return bound.progress(p);
    };
    sink.finished = [&](SaveFinished f) {
      run_fault(fault);
      finished = true;
      return bound.finished(std::move(f));
    };
    save_worker(std::move(job), std::move(sink));
  });
}

void set_thread_starter_for_tests(ThreadStarter starter) { g_starter = std::move(starter); }

void set_worker_fault_for_tests(std::function<void()> fault) { g_fault = std::move(fault); }

}  // namespace zavrin
