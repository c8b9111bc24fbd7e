/*
 * Runs timed actions when they fall due and lays out the timeline on which a release's pending
 * fixes appear. finish_read turns a completed read into the open release and calls
 * schedule_fix_steps, whose actions later come back through run_action one at a time, ending with
 * FixesDone. Time passes between scheduling and running, so the steps that apply fixes check again
 * that the release and the fix are still there, and the hiding steps compare stamps.
 */
#include "app/actions.h"

#include <fmt/format.h>

#include "app/cover_jobs.h"
#include "app/fields.h"
#include "app/leave_guard.h"
#include "app/lifecycle.h"
#include "app/schedule.h"
#include "app/sheets.h"
#include "app/selection.h"
#include "diag/diag.h"
#include "fixes/fixes.h"
#include "product/product.h"

namespace zavrin {
namespace {

// The pointer reaches into r.tracks, so it must not be kept across a change to that list.
const Track* first_missing_title(const Release& r) {
  for (const auto& t : r.tracks) {
    if (t.title_missing) return &t;
  }
  return nullptr;
}

void check_crash_report(App& app) {
  // Tested before take_crash_offer, so an offer is not taken while another sheet is in the way.
  if (app.ui.sheet != SheetKind::None) return;
  std::optional<std::string> kind = take_crash_offer();
  if (!kind) return;
  app.crash_reason = *kind;
  open_sheet(app, SheetKind::Crash);
}

void finish_read(App& app) {
  if (!app.pending_read) return;
  IntakeResult result = std::move(*app.pending_read);
  app.pending_read.reset();
  // Counted before the result is moved into build_release; the toast below needs the number.
  const std::size_t unreadable = result.unreadable.size();
  Release release = build_release(std::move(result), memory_me(app.memory));
  app.ui.busy.reset();
  app.ui.screen = Screen::Release;
  app.ui.order_check = false;
  app.ui.list_scroll = 0;
  // Cloned before the release is moved into the UI state and before the scheduled steps reveal any
  // fix, so the undo copy holds the release as it was built.
  app.undo_release = clone_release(release);
  app.ui.release = std::move(release);
  app.release_serial += 1;
  mark_release_clean(app);
  if (unreadable > 0) show_toast(app, left_out_text(unreadable), false);
  schedule_fix_steps(app, 700, true);
}

// The conversion itself runs on a worker (it reads every pixel of the picture); the
// cover is replaced when it is back (take_cover_converted).
void convert_cover(App& app) {
  start_cover_conversion(app);
  done_becomes_none(app);
}

// Looks the track up by id, because the list may have changed since the action was scheduled. When
// the track is gone or its fix was already taken, no track is altered.
void reveal_track_fix(App& app, std::uint32_t id, Instant now) {
  if (app.ui.release) {
    for (auto& t : app.ui.release->tracks) {
      if (t.id != id || !t.fix) continue;
      // The fix is moved out and cleared first, so a second action for the same track finds
      // nothing to apply and pending_fix_count no longer counts it.
      TrackFix fix = std::move(*t.fix);
      t.fix.reset();
      t.title = std::move(fix.title);
      t.feat = std::move(fix.feat);
      t.artist = std::move(fix.artist);
      t.explicit_ = fix.explicit_;
      // Title, featured names, artist and the explicit mark are overwritten outright, but the
      // genre only when the fix carries one.
      if (fix.genre) t.genre = std::move(*fix.genre);
      t.fix_shown_at = now;
      break;
    }
  }
  done_becomes_none(app);
}

void fixes_done(App& app, const Action& a) {
  if (a.flag != 0) {
    // For this action stamp.secs carries the number of fixes set by schedule_fix_steps, not a
    // time.
    const std::uint64_t n = a.stamp.secs;
    show_toast(app, fmt::format("Fixed {} thing{}", n, n == 1 ? "" : "s"), true);
  }
  if (!app.ui.release) return;
  // A missing release artist comes before missing track titles. A track is selected only when
  // nothing is selected, so a choice made while the fixes were appearing stays.
  if (app.ui.release->artist.empty()) {
    set_selection(app, Selection::header());
    commit_focus(app, FieldId::ReleaseArtist);
  } else if (const Track* t = first_missing_title(*app.ui.release); t && app.ui.selection.is(Selection::None)) {
    select_track_click(app, t->id, false, true);
  }
}

void focus_missing_title(App& app) {
  if (!app.ui.release) return;
  if (const Track* t = first_missing_title(*app.ui.release)) {
    set_selection(app, Selection::one(t->id));
    commit_focus(app, FieldId::TrackTitle);
  }
}

}  // namespace

std::string left_out_text(std::size_t unreadable) {
  return fmt::format("Left out {} file{} {} can’t read", unreadable, unreadable == 1 ? "" : "s", product_name);
}

// Nothing unreadable and 2 known songs gives "2 songs were already in the release"; with both
// counts above zero the two sentences are joined by a middle dot; both zero gives no toast.
std::optional<std::string> added_tracks_toast(std::size_t unreadable, std::size_t already) {
  std::string known;
  if (already > 0)
    known = fmt::format("{} song{} {} already in the release", already, already == 1 ? "" : "s",
                        already == 1 ? "was" : "were");
  if (unreadable == 0) return known.empty() ? std::nullopt : std::optional<std::string>(known);
  if (known.empty()) return left_out_text(unreadable);
  return left_out_text(unreadable) + " \u00b7 " + known;
}

// Three tracks with fixes, a pending title and a CMYK cover count as 5. A track counts once
// however many of its fields the fix changes.
std::uint64_t pending_fix_count(const Release& r) {
  std::uint64_t n = 0;
  for (const auto& t : r.tracks) n += t.fix ? 1 : 0;
  if (r.pending_title) n += 1;
  if (r.pending_genre) n += 1;
  if (r.cover && r.cover->cmyk) n += 1;
  return n;
}

void run_action(App& app, const Action& a) {
  const Instant now = app.services.clock();
  switch (a.kind) {
    case ActionKind::CheckCrashReport: check_crash_report(app); break;
    case ActionKind::FinishRead: finish_read(app); break;
    case ActionKind::ConvertCover: convert_cover(app); break;
    case ActionKind::OpenQueued: {
      // While the unsaved-edits question (or the save it started) is pending, the
      // paths wait: the answer decides whether they open as a new release or are
      // added to this one.
      if (leave_pending(app)) break;
      // On the name prompt the paths wait for the name: confirming it opens them.
      if (app.ui.screen == Screen::First) break;
      // The queue is emptied before the paths are handed on; clear() is there because a moved-from
      // vector is not guaranteed to be empty.
      std::vector<std::filesystem::path> paths = std::move(app.open_queue);
      app.open_queue.clear();
      if (app.ui.screen == Screen::Release) {
        add_tracks(app, std::move(paths));
      } else if (app.ui.screen == Screen::Empty) {
        load_release(app, std::move(paths));
      }
      break;
    }
    case ActionKind::ApplyTitle:
      if (app.ui.release && app.ui.release->pending_title) {
        app.ui.release->title = std::move(*app.ui.release->pending_title);
        app.ui.release->pending_title.reset();
      }
      break;
    case ActionKind::ApplyGenre:
      if (app.ui.release && app.ui.release->pending_genre) {
        app.ui.release->genre = std::move(*app.ui.release->pending_genre);
        app.ui.release->pending_genre.reset();
      }
      done_becomes_none(app);
      break;
    case ActionKind::RevealTrackFix: reveal_track_fix(app, a.id, now); break;
    case ActionKind::FixesDone: fixes_done(app, a); break;
    case ActionKind::HideToast:
      // Only the toast this action was scheduled for is hidden; a newer one has another stamp and
      // stays for its own time.
      if (app.ui.toast && app.ui.toast->shown_at == a.stamp) app.ui.toast.reset();
      break;
    case ActionKind::SaveDone:
      save_done(app);
      leave_after_save_done(app);
      break;
    case ActionKind::FocusTrackTitle:
      // Ignored when the selection has moved on, so the focus is not pulled away from what the
      // user is doing now.
      if (app.ui.release && app.ui.selection.is(Selection::One) && app.ui.selection.id == a.id) {
        focus_missing_title(app);
      }
      break;
    case ActionKind::FocusMissingTitle: focus_missing_title(app); break;
    // The stamp is matched as for the toast, so an old timer leaves a newer banner up.
    case ActionKind::HideBanner:
      if (app.ui.banner && app.ui.banner->shown_at == a.stamp) app.ui.banner.reset();
      break;
  }
}

// With d = 700 and two track fixes, the cover conversion starts at 500 ms, title and genre land at
// 600, the tracks at 700 and 980, and FixesDone runs at 700 + 560 + 60 = 1320. With d = 140, title
// and genre come at 40 and the cover at 0.
void schedule_fix_steps(App& app, std::uint32_t d, bool with_toast) {
  if (!app.ui.release) return;
  const Release& r = *app.ui.release;
  const std::uint64_t count = pending_fix_count(r);
  // Without pending fixes not even FixesDone is scheduled, so its toast and its move to a missing
  // artist or title do not happen either.
  if (count == 0) return;
  std::vector<std::uint32_t> ids;
  for (const auto& t : r.tracks) {
    if (t.fix) ids.push_back(t.id);
  }
  // Durations below zero are not possible with the callers' delays (700, 140 ms),
  // but keep the arithmetic unsigned and safe for any delay.
  auto minus = [](std::uint32_t v, std::uint32_t by) { return v > by ? v - by : 0u; };
  if (r.pending_title) schedule_action(app, minus(d, 100), ActionKind::ApplyTitle);
  if (r.pending_genre) schedule_action(app, minus(d, 100), ActionKind::ApplyGenre);
  if (r.cover && r.cover->cmyk) schedule_action(app, d < 200 ? 0 : d - 200, ActionKind::ConvertCover);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    Action a = Action::of(ActionKind::RevealTrackFix);
    a.id = ids[i];
    schedule_action(app, d + static_cast<std::uint32_t>(280 * i), a);
  }
  Action done = Action::of(ActionKind::FixesDone);
  done.flag = with_toast ? 1 : 0;
  // Counted now, because by the time FixesDone runs the revealed fixes have been cleared and could
  // not be counted.
  done.stamp.secs = count;
  schedule_action(app, d + static_cast<std::uint32_t>(280 * ids.size()) + 60, done);
}

}  // namespace zavrin
