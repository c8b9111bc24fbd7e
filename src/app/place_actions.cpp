/*
 * Carries out what a pressed place in the window stands for. press_control takes the suggestion
 * places and the menu itself and passes the others to perform_place_action, which first settles
 * the focus and then picks one action by the place's kind. Changes made here to the release also
 * call done_becomes_none or reset save_run, so a finished save is not shown for changed data.
 * apply_banner leaves the earlier release in undo_release, and undo_from_toast swaps it back in.
 */
#include <algorithm>

#include <fmt/format.h>

#include "app/actions.h"
#include "app/commands.h"
#include "app/drag.h"
#include "app/fields.h"
#include "app/file_chooser.h"
#include "app/keys.h"
#include "app/leave_guard.h"
#include "app/lifecycle.h"
#include "app/memory_save.h"
#include "app/pointer.h"
#include "app/schedule.h"
#include "app/selection.h"
#include "app/sheets.h"
#include "app/suggestions.h"
#include "memory/name_memory.h"
#include "ui/menu.h"

namespace zavrin {
namespace {

constexpr std::uint32_t fix_steps_delay_ms = 140;

// For these kinds perform_place_action leaves the focused field alone; other kinds may end the
// edit.
bool keeps_focus(PlaceKind kind) {
  return kind == PlaceKind::FirstScreenName || kind == PlaceKind::Field || kind == PlaceKind::Chip ||
         kind == PlaceKind::ChipX;
}

bool extend_held(const App& app) { return app.modifiers.shift || app.modifiers.control || app.modifiers.logo; }

void add_tracks_dialog(App& app) {
  if (auto paths = choose_files(app.services, "Add tracks", false, true, audio_extension_list)) {
    add_tracks(app, std::move(*paths));
  }
}

void toggle_explicit(App& app) {
  if (Track* t = selected_track(app)) {
    t->explicit_ = !t->explicit_;
    done_becomes_none(app);
  }
}

void run_menu_item(App& app, std::size_t index) {
  // Closed before the command runs, so the menu is gone even when the index names no item.
  app.ui.menu_open = false;
  if (auto item = menu_item(app.ui.release.has_value(), index)) run_command(app, item->action);
}

}  // namespace

void set_me_and_continue(App& app) {
  std::string name = trim_white_space(app.ui.first_name);
  // A name of nothing but white space keeps the first screen up.
  if (name.empty()) return;
  set_memory_me(app.memory, name);
  remember_names(app.memory, PastList::Artists, {name});
  save_memory_or_note(app.memory, app.app_data);
  app.ui.screen = Screen::Empty;
  commit_focus(app, std::nullopt);
  app.ui.suggestions.clear();
  // Songs handed over or named on the command line while the name was asked for.
  if (!app.open_queue.empty()) schedule_action(app, 60, ActionKind::OpenQueued);
  request_redraw(app);
}

void press_save_button(App& app) {
  if (!app.ui.release) return;
  const ReleaseStatus status = release_status(*app.ui.release, app.ui.save_run);
  switch (status.kind) {
    case ReleaseStatus::FixesPending:
      // Emptying the schedule first means a second press within the 140 ms starts the wait over
      // instead of queueing the steps twice.
      clear_schedule(app);
      schedule_fix_steps(app, fix_steps_delay_ms, false);
      break;
    case ReleaseStatus::MissingArtist:
      set_selection(app, Selection::header());
      commit_focus(app, FieldId::ReleaseArtist);
      break;
    case ReleaseStatus::MissingTitle: {
      const auto& tracks = app.ui.release->tracks;
      // Only the first track marked as lacking a title is opened: with tracks 2 and 5 marked, a
      // press leads to 2, and to 5 once 2 is no longer marked.
      const auto it = std::find_if(tracks.begin(), tracks.end(), [](const Track& t) { return t.title_missing; });
      if (it == tracks.end()) break;
      set_selection(app, Selection::one(it->id));
      commit_focus(app, FieldId::TrackTitle);
      break;
    }
    case ReleaseStatus::Saving: break;
    // Only the tracks whose last save failed go out again; the two states below save all of them.
    // start_save makes its own checks, so a press can still end without a save.
    case ReleaseStatus::SaveAgain: start_save(app, true); break;
    case ReleaseStatus::Saved:
    case ReleaseStatus::Unsaved: start_save(app, false); break;
  }
}

void undo_from_toast(App& app) {
  if (!app.ui.toast) return;
  const bool with_undo = app.ui.toast->with_undo;
  app.ui.toast.reset();
  if (!with_undo || !app.undo_release || !app.ui.release) return;
  Release earlier = std::move(*app.undo_release);
  app.undo_release.reset();
  // These steps come before the swap, so the edit and the drag end against the release they belong
  // to, not the restored one.
  commit_focus(app, std::nullopt);
  clear_schedule(app);
  cancel_row_drag(app);  // its rows are those of the release going away
  app.undo_release = std::move(*app.ui.release);
  app.ui.release = std::move(earlier);
  app.ui.save_run = SaveRun::none();
  // Looked up in the restored release: a selected track that it lacks would leave the selection
  // pointing at nothing.
  if (app.ui.selection.is(Selection::One) && !track_with_id(app, app.ui.selection.id)) {
    set_selection(app, Selection::none());
  }
}

void apply_banner(App& app) {
  // Moved out first because the value and label are still needed after the banner is gone; a
  // moved-from optional still counts as set, hence the reset.
  std::optional<Banner> banner = std::move(app.ui.banner);
  app.ui.banner.reset();
  if (!banner || !app.ui.release) return;
  Release& r = *app.ui.release;
  // A separate copy, since the loop below changes the tracks in place.
  Release before = clone_release(r);
  const bool genre = banner->role == Role::Genre;
  for (Track& t : r.tracks) {
    if (genre) {
      t.genre.clear();  // the track follows the release genre
    } else {
      set_track_role_field(t, banner->role, banner->value);
    }
  }
  if (genre) r.genre = banner->value;
  // Stored before the toast appears, as undo_from_toast restores nothing without it.
  app.undo_release = std::move(before);
  done_becomes_none(app);
  show_toast(app, fmt::format("{} on all {} tracks", banner->label, r.tracks.size()), true);
}

void perform_place_action(App& app, const Place& place) {
  if (!keeps_focus(place.kind)) {
    // A focused first-screen name is committed here only by a press on nothing while that screen
    // shows. A press on Continue leaves it to set_me_and_continue, which reads the name before it
    // commits the focus.
    if (app.ui.focus != FieldId::FirstScreenName || (place.is_none() && app.ui.screen == Screen::First)) {
      commit_focus(app, std::nullopt);
    }
  }
  switch (place.kind) {
    case PlaceKind::Continue: set_me_and_continue(app); break;
    case PlaceKind::ChooseFiles: open_release_dialog(app); break;
    case PlaceKind::NewRelease: leave_release(app, Leave::new_release()); break;
    case PlaceKind::ReleaseHeader:
      set_selection(app, app.ui.selection.is(Selection::Header) ? Selection::none() : Selection::header());
      break;
    case PlaceKind::AddCover:
    case PlaceKind::CoverArea: choose_cover(app); break;
    case PlaceKind::Track: select_track_click(app, place.id, extend_held(app), false); break;
    case PlaceKind::AddTracks: add_tracks_dialog(app); break;
    case PlaceKind::OrderOk: app.ui.order_check = false; break;
    case PlaceKind::SaveButton: press_save_button(app); break;
    case PlaceKind::Undo: undo_from_toast(app); break;
    case PlaceKind::Explicit: toggle_explicit(app); break;
    case PlaceKind::MoreDetails: app.ui.more_details = !app.ui.more_details; break;
    case PlaceKind::BannerX: app.ui.banner.reset(); break;
    case PlaceKind::BannerApply: apply_banner(app); break;
    case PlaceKind::Menu:
      app.ui.menu_open = !app.ui.menu_open;
      app.ui.menu_highlight.reset();
      break;
    case PlaceKind::MenuItem: run_menu_item(app, place.sub); break;
    case PlaceKind::MenuCatch: app.ui.menu_open = false; break;
    case PlaceKind::SheetButton:
      if (const auto button = place.sheet_button()) run_sheet_button(app, *button);
      break;
    // The press kinds act on the press; the list and card backgrounds and nothing do nothing.
    case PlaceKind::FirstScreenName:
    case PlaceKind::Field:
    case PlaceKind::Chip:
    case PlaceKind::ChipX:
    case PlaceKind::TitleSuggestion:
    case PlaceKind::List:
    case PlaceKind::Card:
    // What only screen readers are told of: the blocks, and the caption buttons the
    // window chrome answers.
    case PlaceKind::Toast:
    case PlaceKind::Banner:
    case PlaceKind::Caption:
    case PlaceKind::ReleaseHeaderText:
    case PlaceKind::None: break;
  }
  request_redraw(app);
}

void press_control(App& app, const Place& place) {
  switch (place.kind) {
    case PlaceKind::Chip: use_suggestion(app, place.sub); break;
    case PlaceKind::ChipX: forget_suggestion(app, place.sub); break;
    case PlaceKind::TitleSuggestion: use_title_suggestion(app); break;
    // The menu goes through toggle_menu here, not the plain flip that perform_place_action has for
    // it.
    case PlaceKind::Menu: toggle_menu(app); break;
    default: perform_place_action(app, place); break;
  }
  request_redraw(app);
}

}  // namespace zavrin
