#include "app/user_events.h"

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>

#include "app/actions.h"
#include "app/cover_jobs.h"
#include "app/drag.h"
#include "app/lifecycle.h"
#include "app/list_bar.h"
#include "app/memory_save.h"
#include "app/schedule.h"
#include "app/shell_open.h"
#include "diag/diag.h"
#include "diag/note.h"
#include "fixes/fixes.h"
#include "memory/name_memory.h"
#include "platform/window.h"
#include "product/product.h"
#include "tags/util/text.h"

namespace zavrin {
namespace {

// The file name up to its last "."; empty when it has none or starts with it.
std::string stem_of(const std::string& file_name) {
  auto dot = file_name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return file_name.substr(0, dot);
}

void redact_read_names(const IntakeResult& r) {
  std::vector<std::string> names;
  for (const auto& t : r.tracks) {
    names.push_back(t.title);
    names.push_back(t.artist);
    names.push_back(t.file_name);
    names.push_back(stem_of(t.file_name));
  }
  names.push_back(r.album);
  names.push_back(r.artist);
  names.push_back(r.label);
  add_redaction_names(std::move(names));
}

}  // namespace

void redact_open_release_names(const App& app) {
  if (!app.ui.release) return;
  const Release& r = *app.ui.release;
  // As the user has them now: typed titles never were in a song's tags.
  std::vector<std::string> names{r.title, r.artist};
  for (const auto& t : r.tracks) names.push_back(t.title);
  add_redaction_names(std::move(names));
}

namespace {

bool removed_contains(const std::vector<std::string>& removed, const std::string& name) {
  const std::string lower = unicode_lower(name);
  return std::find(removed.begin(), removed.end(), lower) != removed.end();
}

std::vector<std::string> filtered_names(std::string_view text, const std::vector<std::string>& removed) {
  std::vector<std::string> out;
  for (auto& n : split_names(text)) {
    if (!removed_contains(removed, n)) out.push_back(std::move(n));
  }
  return out;
}

// The reader thread failed before it had a result: nothing was read, and the UI
// stops waiting for it.
void on_read_failed(App& app, bool add) {
  const std::string text = fmt::format("{} couldn’t read the songs", product_name);
  if (add) {
    app.adding_tracks = false;
    if (app.ui.release) show_toast(app, text, false);
    return;
  }
  app.ui.busy.reset();
  show_toast(app, text, false);
}

void on_release_read(App& app, UserEvent::ReleaseRead ev) {
  std::optional<Instant> started = app.read_started;
  app.read_started.reset();
  if (ev.failed) return on_read_failed(app, ev.add);
  if (!ev.add && started) {
    note(fmt::format("time: read {} files in {} ms", ev.result.tracks.size(), app.services.clock().millis_since(*started)));
  }
  redact_read_names(ev.result);

  if (ev.add) {
    app.adding_tracks = false;
    if (!app.ui.release) return;
    Release& rel = *app.ui.release;
    // The reader left out the songs whose files the release held when the add
    // started; the release may have changed since (an Undo), so its paths are
    // looked at once more. A song is in a release once: two rows for one file
    // would overwrite each other's tags at the save.
    std::size_t already = ev.result.already_in_release;
    std::vector<std::filesystem::path> in_release, added;
    in_release.reserve(rel.tracks.size());
    for (const auto& t : rel.tracks) in_release.push_back(t.path.lexically_normal());
    std::vector<std::uint32_t> new_ids;
    for (const auto& song : ev.result.tracks) {
      const std::filesystem::path key = song.path.lexically_normal();
      if (std::find(in_release.begin(), in_release.end(), key) != in_release.end()) {
        already += 1;
        continue;
      }
      if (std::find(added.begin(), added.end(), key) != added.end()) continue;  // given twice
      added.push_back(key);
      std::string artist = song.artist == rel.artist ? std::string() : song.artist;
      Track t = new_track(song, std::move(artist), std::string(), rel.tracks.size() % 9);
      t = fix_new_track(std::move(t), rel.artist);
      new_ids.push_back(t.id);
      rel.tracks.push_back(std::move(t));
    }
    if (auto text = added_tracks_toast(ev.result.unreadable.size(), already)) show_toast(app, std::move(*text), false);
    if (!new_ids.empty()) {
      // The added songs bring their old albums' numbers (or none): the release is
      // numbered anew in list order, as a drag numbers it, with its new totals.
      number_tracks_in_order(rel.tracks, true);
      cancel_row_drag(app);  // a dragged row's slots were counted on the old list
      done_becomes_none(app);
      std::uint32_t i = 0;
      for (const auto& t : app.ui.release->tracks) {
        if (!t.fix || std::find(new_ids.begin(), new_ids.end(), t.id) == new_ids.end()) continue;
        Action a = Action::of(ActionKind::RevealTrackFix);
        a.id = t.id;
        schedule_action(app, 500 + 280 * i, a);
        i += 1;
      }
      app.ui.list_scroll = DBL_MAX;
      show_list_bar(app);
    }
    return;
  }

  if (!ev.result.tracks.empty()) {
    app.ui.busy = "Checking the store rules";
    app.pending_read = std::move(ev.result);
    schedule_action(app, 500, ActionKind::FinishRead);
  } else {
    app.ui.busy.reset();
    app.ui.empty_folder = true;
    if (!ev.result.unreadable.empty()) show_toast(app, left_out_text(ev.result.unreadable.size()), false);
  }
}

void on_save_progress(App& app, const UserEvent::SaveProgress& ev) {
  if (ev.save_id != app.save_serial) return;  // an older save's count
  if (app.ui.save_run.kind == SaveRun::Run) app.ui.save_run = SaveRun::run(ev.saved, ev.total);
}

void remember_release_names(App& app) {
  const Release copy = clone_release(*app.ui.release);
  std::vector<std::string> removed;
  for (const auto& n : app.removed_names) removed.push_back(unicode_lower(n));
  remember_names(app.memory, PastList::Artists, filtered_names(copy.artist, removed));
  for (const auto& t : copy.tracks) remember_names(app.memory, PastList::Artists, filtered_names(t.artist, removed));
  remember_names(app.memory, PastList::Writers, names_of_role(copy.tracks, Role::Writers, removed));
  remember_names(app.memory, PastList::Producers, names_of_role(copy.tracks, Role::Producers, removed));
  remember_names(app.memory, PastList::Feat, names_of_role(copy.tracks, Role::Feat, removed));
  remember_names(app.memory, PastList::Labels, {copy.label});
  std::vector<std::string> genres{copy.genre};
  for (const auto& t : copy.tracks) genres.push_back(t.genre);
  remember_names(app.memory, PastList::Genres, genres);
  save_memory_or_note(app.memory, app.app_data);
}

Track* track_by_path(Release& r, const std::filesystem::path& p) {
  for (auto& t : r.tracks) {
    if (t.path == p) return &t;
  }
  return nullptr;
}

void on_save_finished(App& app, UserEvent::SaveFinished ev) {
  redact_open_release_names(app);
  std::optional<Instant> started = app.save_started;
  app.save_started.reset();
  if (started) {
    note(fmt::format("time: saved {} files in {} ms", ev.results.size(), app.services.clock().millis_since(*started)));
  }
  if (ev.save_id == app.save_serial) app.save_in_flight = false;
  // The results belong to the release the save was started for: when another one
  // is open now (or none), they are not written into it.
  if (!app.ui.release || ev.save_id != app.save_serial || app.save_release != app.release_serial) return;
  bool any_saved = false;
  for (const auto& res : ev.results) {
    Track* t = track_by_path(*app.ui.release, res.path);
    if (!t) continue;
    if (res.ok) {
      any_saved = true;
      if (res.mark) {
        t->file_size = res.mark->size;
        t->modified_ms = res.mark->modified_ms;
        // The undo copy names the same files: it must know their new state too, or
        // an Undo followed by a save would find every song "changed".
        if (app.undo_release) {
          if (Track* u = track_by_path(*app.undo_release, res.path)) {
            u->file_size = res.mark->size;
            u->modified_ms = res.mark->modified_ms;
          }
        }
      }
      t->save_error.clear();
    } else {
      t->save_error = save_error_text(res);
    }
  }
  if (app.ui.save_run.kind == SaveRun::Run) app.ui.save_run = SaveRun::run(app.ui.save_run.total, app.ui.save_run.total);
  // The saved songs hold what the save wrote; those that failed say so themselves.
  if (any_saved) app.clean_fingerprint = app.save_fingerprint;
  if (any_saved) remember_release_names(app);
  schedule_action(app, 300, ActionKind::SaveDone);
}

std::string join_labels(const std::vector<std::string>& labels) {
  std::string out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i) out += " / ";
    out += labels[i];
  }
  return out;
}

}  // namespace

void queue_paths_to_open(App& app, std::vector<std::filesystem::path> paths) {
  if (paths.empty()) return;
  const bool pending = std::any_of(app.schedule.begin(), app.schedule.end(),
                                   [](const ScheduledAction& a) { return a.kind == ActionKind::OpenQueued; });
  // Scheduling whenever none is pending (not only when the queue was empty) keeps a
  // queue whose OpenQueued was lost from waiting forever.
  if (app.open_queue.empty() || !pending) schedule_action(app, 60, ActionKind::OpenQueued);
  for (auto& p : paths) app.open_queue.push_back(std::move(p));
}

std::vector<std::string> names_of_role(const std::vector<Track>& tracks, Role role,
                                       const std::vector<std::string>& removed) {
  std::vector<std::string> out;
  for (const auto& t : tracks) {
    for (auto& n : filtered_names(track_role_field(t, role), removed)) out.push_back(std::move(n));
  }
  return out;
}

std::string save_error_text(const SongSaveResult& result) {
  switch (result.outcome) {
    case SaveOutcome::Changed:
      if (result.message == msg_song_gone()) return "The song is no longer there. Drop the release again, then save.";
      return "The file changed after you dropped it. Drop the release again, then save.";
    case SaveOutcome::FolderRefused:
      return "This folder is locked. Move the release to a folder you can write to, then save.";
    case SaveOutcome::Locked:
      return "This song is read-only. Make it writable (its Permissions in the file manager), then save.";
    case SaveOutcome::DiskFull: return "The disk is full. Free some space, then save.";
    case SaveOutcome::InUse: return "Another app has this file open. Close it there, then save.";
    case SaveOutcome::Failed:
    case SaveOutcome::Saved:  // not a failure: no text is asked for
      break;
  }
  // Failed, and any outcome this shell does not know.
  return fmt::format("{} couldn’t confirm the save, so this file wasn’t changed. Save it again.", product_name);
}

TaskDialog dialog_for_notice(const UpdateNotice& n) {
  TaskDialog d;
  d.window_title = std::string(product_name);
  switch (n.kind) {
    case UpdateNoticeKind::Info:
    case UpdateNoticeKind::Problem:
      d.title = n.title;
      d.body = n.body;
      d.buttons = {"OK"};
      d.dismiss_index = 0;
      d.warning = n.kind == UpdateNoticeKind::Problem;
      break;
    case UpdateNoticeKind::ReadyToInstall:
      d.title = fmt::format("{} {} is ready to install.", product_name, n.version);
      d.body = fmt::format("Restart {} to update now, or it updates the next time you quit.", product_name);
      d.buttons = {"Restart Now", "Later", "What’s New"};
      d.dismiss_index = 1;
      break;
  }
  return d;
}

void show_update_notices(App& app, LoopControl& loop, std::vector<UpdateNotice> notices) {
  for (const auto& n : notices) {
    TaskDialog d = dialog_for_notice(n);
    note(fmt::format("alert: {} | {} | {}", d.title, d.body, join_labels(d.buttons)));
    const std::size_t answer = app.services.show_dialog(d);
    if (n.kind != UpdateNoticeKind::ReadyToInstall) continue;
    if (answer == 0) {
      if (start_installer(true)) {
        app.installer_handed = true;
        loop.request_exit();
        return;  // the remaining notices are released unshown
      }
    } else if (answer == 2) {
      open_with_shell(app.services, website_url() + "/changes/");
      clear_ready_offered();
    }
  }
}

void handle_user_event(App& app, LoopControl& loop, UserEvent event) {
  std::visit(
      [&](auto&& ev) {
        using T = std::decay_t<decltype(ev)>;
        if constexpr (std::is_same_v<T, UserEvent::FontsReady>) {
          if (ev.fonts) install_fonts(app.text_engine, std::move(ev.fonts));
        } else if constexpr (std::is_same_v<T, UserEvent::OpenPaths>) {
          // A hand-over also brings the running copy to the front.
          if (app.window) app.window->raise();
          queue_paths_to_open(app, std::move(ev.paths));
        } else if constexpr (std::is_same_v<T, UserEvent::ReleaseRead>) {
          on_release_read(app, std::move(ev));
        } else if constexpr (std::is_same_v<T, UserEvent::SaveProgress>) {
          on_save_progress(app, ev);
        } else if constexpr (std::is_same_v<T, UserEvent::SaveFinished>) {
          on_save_finished(app, std::move(ev));
        } else if constexpr (std::is_same_v<T, UserEvent::CoverReady>) {
          take_cover_ready(app, std::move(ev.made));
        } else if constexpr (std::is_same_v<T, UserEvent::CoverConverted>) {
          take_cover_converted(app, std::move(ev));
        } else {
          show_update_notices(app, loop, take_update_notices());
        }
      },
      std::move(event.v));
  request_redraw(app);
}

}  // namespace zavrin
