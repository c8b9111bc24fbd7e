#include "app/workers.h"

#include "cover/decode.h"
#include "diag/fatal.h"
#include "platform/files.h"
#include "platform/on_failure.h"
#include "release/release.h"
#include "tags/intake.h"
#include "ui/events.h"

namespace zavrin {
namespace {

// A worker's own posts (its result, its progress, its end) go through the worker
// post of `services`; the stand-in result after a failure goes straight to `sender`.
EventPost worker_poster(const ShellServices& services, EventSender sender) {
  return [post = services.worker_post, sender = std::move(sender)](UserEvent event) {
    return post(sender, std::move(event));
  };
}

// The stand-in results of a save that stopped: every song failed.
std::vector<SongSaveResult> stopped_results(const std::vector<SongSaveItem>& songs) {
  std::vector<SongSaveResult> out;
  out.reserve(songs.size());
  for (const auto& s : songs) out.push_back(stopped_song_result(s));
  return out;
}

}  // namespace

void start_worker(const ShellServices& services, std::string name, std::function<void()> body) {
  if (!services.start_thread(std::move(name), std::move(body))) fatal("could not start a worker thread");
}

void start_reader(const ShellServices& services, std::vector<std::filesystem::path> paths, bool add,
                  EventSender sender, std::vector<std::filesystem::path> already) {
  EventPost own = worker_poster(services, sender);
  start_worker(services, "",
               [paths = std::move(paths), already = std::move(already), add, sender = std::move(sender),
                own = std::move(own)]() mutable {
    bool posted = false;
    // The guard holds `posted` by reference, so the flag is declared first and outlives it.
    OnFailure stand_in([&] {
      if (!posted) (void)sender.send(UserEvent::ReleaseRead{IntakeResult{}, add, true});
    });
    IntakePoster bound = bind_intake_poster(own);
    IntakePoster post = [&](IntakeResult&& result, bool a) {
      const bool sent = bound(std::move(result), a);
      posted = true;
      return sent;
    };
    if (add) {
      add_tracks_thread(std::move(paths), std::move(already), post);
    } else {
      read_release_thread(std::move(paths), post);
    }
  });
}

void start_save_worker(const ShellServices& services, SaveJob job, EventSender sender, std::uint64_t save_id) {
  EventPost own = worker_poster(services, sender);
  start_worker(services, "",
               [job = std::move(job), sender = std::move(sender), save_id, own = std::move(own)]() mutable {
    // A copy, because `job` is moved into save_worker below while the guard may still need the
    // songs to build their failed results.
    const std::vector<SongSaveItem> songs = job.songs;
    bool finished = false;
    OnFailure stand_in([&] {
      if (!finished) (void)sender.send(UserEvent::SaveFinished{stopped_results(songs), save_id});
    });
    SaveSink bound = bind_save_sink(own, save_id);
    SaveSink sink;
    sink.progress = bound.progress;
    sink.finished = [&](SaveFinished f) {
      const bool sent = bound.finished(std::move(f));
      finished = true;
      return sent;
    };
    save_worker(std::move(job), std::move(sink));
  });
}

void start_cover_worker(const ShellServices& services, CoverJob job, EventSender sender) {
  EventPost own = worker_poster(services, sender);
  start_worker(services, "cover", [job = std::move(job), sender = std::move(sender), own = std::move(own)]() mutable {
    bool posted = false;
    // Reads `job` when it runs, which works because make_cover_pictures is given the job without a
    // move.
    OnFailure stand_in([&] {
      if (posted) return;
      CoverMade none;
      none.cover_id = job.cover_id;
      none.scale = job.scale;
      none.refusal = CoverRefusal::Unreadable;
      (void)sender.send(UserEvent::CoverReady{std::move(none)});
    });
    CoverMade made = make_cover_pictures(job);
    if (made.refusal == CoverRefusal::Cancelled) {
      posted = true;  // a newer cover took its place: nobody waits for this one
      return;
    }
    const bool sent = own(UserEvent::CoverReady{std::move(made)});
    posted = true;
    (void)sent;
  });
}

void start_conversion_worker(const ShellServices& services, CoverConversion conversion, EventSender sender) {
  EventPost own = worker_poster(services, sender);
  start_worker(services, "cover",
               [conversion = std::move(conversion), sender = std::move(sender), own = std::move(own)]() mutable {
    bool posted = false;
    // Echoes the cover id and serial of the request, so the failure can be matched to the
    // conversion that asked for it.
    OnFailure stand_in([&] {
      if (posted) return;
      UserEvent::CoverConverted failed;
      failed.cover_id = conversion.cover_id;
      failed.serial = conversion.serial;
      failed.failed = true;
      (void)sender.send(std::move(failed));
    });
    UserEvent::CoverConverted out;
    out.cover_id = conversion.cover_id;
    out.serial = conversion.serial;
    // An lvalue of the same type as `*conversion.bytes`, so the choice below yields a reference
    // and the cover is not copied. Null `bytes` becomes an empty input.
    static const std::vector<std::uint8_t> none;
    auto jpeg = rgb_jpeg_from_cover(conversion.bytes ? *conversion.bytes : none);
    if (!jpeg) {
      out.failed = true;
    } else {
      out.jpeg = std::make_shared<const std::vector<std::uint8_t>>(std::move(jpeg.value()));
      // The converted picture gets an id of its own; `cover_id` keeps naming the one it was made
      // from.
      out.new_id = next_cover_id();
      CoverJob job;
      job.cover_id = out.new_id;
      job.scale = conversion.scale;
      // Shares the JPEG with the event rather than copying it.
      job.bytes = out.jpeg;
      job.sizes = std::move(conversion.sizes);
      // A refusal in `made` leaves `failed` false, so the new JPEG is delivered even when its
      // pictures could not be drawn.
      out.made = make_cover_pictures(job);
    }
    const bool sent = own(std::move(out));
    posted = true;
    (void)sent;
  });
}

}  // namespace zavrin
