/*
 * Takes a release through its life: reading it in, adding songs, saving and closing. Loading and
 * closing share one teardown: the empty screen first, then the release and what describes it, then
 * the schedule. A save works from a snapshot, a job built from the release, with its fingerprint
 * and serial kept beside it. When the save ends, save_done compares both with the present release
 * before it shows the save as done.
 */
#include "app/lifecycle.h"

#include "app/cover_jobs.h"
#include "app/drag.h"
#include "ui/events.h"
#include "app/schedule.h"
#include "app/workers.h"
#include "edit/edit_field.h"
#include "tags/intake.h"

namespace zavrin {
namespace {

void show_empty_unfocused(App& app) {
  app.ui.screen = Screen::Empty;
  app.ui.focus.reset();
  app.ui.edit = new_edit_field({});
  app.pressed_field.reset();
}

// Each call raises release_serial, which is how save_done knows that the release it saved is gone,
// even when the next one has the same tags.
void drop_release_state(App& app) {
  cancel_row_drag(app);  // a drag never outlives its rows
  app.ui.release.reset();
  app.ui.selection = Selection::none();
  app.ui.save_run = SaveRun::none();
  app.ui.toast.reset();
  app.ui.banner.reset();
  app.release_serial += 1;
}

// The length in front keeps neighbouring fields apart whatever they contain: "ab" then "c" gives
// 2:ab1:c, while "a" then "bc" gives 1:a2:bc, so the two cannot pass for equal.
void put_text(std::string& out, const std::string& s) {
  out += std::to_string(s.size());
  out += ':';
  out += s;
}

}  // namespace

void done_becomes_none(App& app) {
  if (app.ui.save_run.kind == SaveRun::Done) app.ui.save_run = SaveRun::none();
}

void clear_schedule(App& app) {
  app.schedule.clear();
  forget_cover_conversion(app);  // a fix step already running is cleared with the others
  if (!app.open_queue.empty()) schedule_action(app, 60, ActionKind::OpenQueued);
  // A toast or banner that stays on screen still goes at its time (after an Undo,
  // say): without its hide it would stand there until something replaced it.
  schedule_overlay_hides(app);
}

void load_release(App& app, std::vector<std::filesystem::path> paths) {
  if (paths.empty() || app.ui.busy || app.adding_tracks) return;
  show_empty_unfocused(app);
  drop_release_state(app);
  clear_schedule(app);
  app.ui.empty_folder = false;
  app.ui.busy = "Reading the files";
  app.read_started = app.services.clock();
  start_reader(app.services, std::move(paths), false, app.sender);
  request_redraw(app);
}

void add_tracks(App& app, std::vector<std::filesystem::path> paths) {
  if (!app.ui.release || paths.empty() || app.adding_tracks || app.ui.save_run.kind == SaveRun::Run) return;
  app.adding_tracks = true;
  std::vector<std::filesystem::path> already;
  already.reserve(app.ui.release->tracks.size());
  for (const Track& t : app.ui.release->tracks) already.push_back(t.path);
  start_reader(app.services, std::move(paths), true, app.sender, std::move(already));
}

std::optional<SaveRefusal> save_refusal(const App& app, bool again) {
  if (!app.ui.release) return SaveRefusal::NoRelease;
  // A worker of an earlier save may still run although its release was replaced or
  // closed: never let a second one work on the same files at the same time.
  if (app.ui.save_run.kind == SaveRun::Run || app.save_in_flight) return SaveRefusal::Running;
  const Release& r = *app.ui.release;
  // Only zero or not matters here: one open item anywhere in the release refuses the whole save,
  // even a repeat for a single failed track.
  std::uint64_t blocking = 0;
  for (const auto& t : r.tracks) {
    if (t.fix) blocking += 1;
    if (t.title_missing) blocking += 1;
  }
  if (r.cover && r.cover->cmyk) blocking += 1;
  if (r.pending_title) blocking += 1;
  if (r.pending_genre) blocking += 1;
  if (blocking != 0) return SaveRefusal::Blocked;
  if (r.artist.empty()) return SaveRefusal::NoArtist;
  bool any = false;
  // Without again the first track is enough, so only an empty track list ends as NothingToSave;
  // with again at least one track must carry a save error.
  for (const auto& t : r.tracks) {
    if (!again || !t.save_error.empty()) any = true;
  }
  if (!any) return SaveRefusal::NothingToSave;
  return std::nullopt;
}

SaveJob build_save_job(const Release& r, bool again) {
  SaveJob job{.album = r.title,
              .album_artist = r.artist,
              .year = r.year,
              .genre = r.genre,
              .label = r.label,
              .upc = r.upc,
              .copyright = copyright_line(r),
              .cover = std::nullopt,
              .disc_total = r.discs <= 0 ? 1u : static_cast<std::uint32_t>(r.discs),
              .songs = {}};
  // The job gets its own copy of the picture, so the worker does not lean on a release that may be
  // edited or closed meanwhile. A cover without bytes leaves the job's cover unset.
  if (r.cover && r.cover->bytes)
    job.cover = CoverArt{r.cover->mime, std::vector<std::uint8_t>(r.cover->bytes->begin(), r.cover->bytes->end())};
  for (const auto& t : r.tracks) {
    if (again && t.save_error.empty()) continue;
    SongSaveItem s;
    s.fields() = t.fields();
    s.mark = FileMark{t.file_size, t.modified_ms};
    s.path = t.path;
    job.songs.push_back(std::move(s));
  }
  return job;
}

std::string release_fingerprint(const Release& r) {
  std::string f;
  for (const std::string* s : {&r.title, &r.artist, &r.year, &r.genre, &r.label, &r.upc}) put_text(f, *s);
  f += std::to_string(r.discs) + ';';
  f += r.cover ? std::to_string(r.cover->cover_id) : std::string("-");
  f += ';';
  for (const auto& t : r.tracks) {
    put_text(f, t.path.string());
    for (const std::string* s : {&t.title, &t.artist, &t.feat, &t.genre, &t.writers, &t.producers, &t.isrc}) {
      put_text(f, *s);
    }
    f += std::to_string(t.disc_no) + '/' + std::to_string(t.track_no) + '/' + std::to_string(t.track_total) +
         (t.explicit_ ? "E" : "-") + ';';
  }
  return f;
}

void start_save(App& app, bool again) {
  if (save_refusal(app, again)) return;
  const Release& r = *app.ui.release;
  SaveJob job = build_save_job(r, again);
  // Counted now, because the job is moved into the worker below.
  const std::uint64_t total = job.songs.size();
  app.save_serial += 1;
  app.save_release = app.release_serial;
  app.save_in_flight = true;
  // Taken from the same state as the job, so a later edit to a field the fingerprint holds makes
  // the two texts differ.
  app.save_fingerprint = release_fingerprint(r);
  app.save_started = app.services.clock();
  app.ui.save_run = SaveRun::run(0, total);
  start_save_worker(app.services, std::move(job), app.sender, app.save_serial);
}

void close_release(App& app) {
  show_empty_unfocused(app);
  drop_release_state(app);
  clear_schedule(app);
  app.ui.list_scroll = 0;
  app.undo_release.reset();
}

void mark_release_clean(App& app) {
  // An empty text stands for no open release; a real fingerprint starts with a length and is never
  // empty.
  app.clean_fingerprint = app.ui.release ? release_fingerprint(*app.ui.release) : std::string();
}

void save_done(App& app) {
  // The serial is checked as well as the text: with save_release 4 and release_serial 5 the result
  // is none, even if the same files were read again and every tag matches.
  const bool same = app.ui.release && app.save_release == app.release_serial &&
                    release_fingerprint(*app.ui.release) == app.save_fingerprint;
  app.ui.save_run = same ? SaveRun::done() : SaveRun::none();
}

}  // namespace zavrin
