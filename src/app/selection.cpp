/*
 * Finds the tracks behind the selected ids and changes the selection by click or key. Clicks go
 * through select_track_click; keys enter at selection_keys, and the list keys pass through
 * walk_list, which picks a row with list_key_target. Every change ends in set_selection, the one
 * place here that assigns the selection. The order of the ids in a Selection::Many matters: the
 * last one is the row the keyboard moves from.
 */
#include "app/selection.h"

#include <algorithm>

#include "app/fields.h"
#include "app/frame.h"
#include "app/schedule.h"
#include "ui/editor_metrics.h"

namespace zavrin {
namespace {

// One body for the const and the mutable App. It walks the tracks, not the ids, so ids {7, 3} over
// tracks 3, 5, 7 give 3, 7, and an id without a track is skipped. The pointers reach into the
// release's own vector and last only until that vector changes.
template <class AppT, class TrackT>
std::vector<TrackT*> tracks_in(AppT& app) {
  std::vector<TrackT*> out;
  if (!app.ui.release || !app.ui.selection.is(Selection::Many)) return out;
  const auto& ids = app.ui.selection.ids;
  for (auto& t : app.ui.release->tracks) {
    if (std::find(ids.begin(), ids.end(), t.id) != ids.end()) out.push_back(&t);
  }
  return out;
}

template <class ReleaseT>
auto* track_in(ReleaseT& release, std::uint32_t id) {
  // The decltype gives a const or mutable pointer to match the release; front() is not evaluated
  // there, so an empty track list gives null.
  decltype(&release.tracks.front()) found = nullptr;
  for (auto& t : release.tracks) {
    if (t.id == id) found = &t;
  }
  return found;
}

bool title_missing(App& app, std::uint32_t id) {
  const Track* t = track_with_id(app, id);
  return t && t->title_missing;
}

}  // namespace

Track* track_with_id(App& app, std::uint32_t id) { return app.ui.release ? track_in(*app.ui.release, id) : nullptr; }

Track* selected_track(App& app) {
  return app.ui.selection.is(Selection::One) ? track_with_id(app, app.ui.selection.id) : nullptr;
}

const Track* selected_track(const App& app) {
  if (!app.ui.release || !app.ui.selection.is(Selection::One)) return nullptr;
  return track_in(*app.ui.release, app.ui.selection.id);
}

std::vector<Track*> selected_tracks(App& app) { return tracks_in<App, Track>(app); }
std::vector<const Track*> selected_tracks(const App& app) { return tracks_in<const App, const Track>(app); }

void set_selection(App& app, Selection selection) {
  commit_focus(app, std::nullopt);
  // Compared before the new value is moved in, so selecting the same thing again neither restarts
  // the animation nor scrolls the card.
  if (!(selection == app.ui.selection)) {
    if (selection.is(Selection::None)) {
      app.ui.selection_changed_at.reset();
    } else {
      app.ui.selection_changed_at = app.services.clock();
    }
    app.ui.card_scroll = 0;
  }
  app.ui.selection = std::move(selection);
  app.ui.more_details = false;
  request_redraw(app);
}

void select_track_click(App& app, std::uint32_t id, bool extend, bool focus_title) {
  if (!extend) {
    // A plain click on the only selected track deselects it. A step that asks for the title focus
    // must not, so it goes on and selects the track again.
    if (!focus_title && app.ui.selection.is(Selection::One) && app.ui.selection.id == id) {
      set_selection(app, Selection::none());
      return;
    }
    set_selection(app, Selection::one(id));
    // The focus has to come after set_selection, which leaves whatever field is focused.
    if (focus_title || title_missing(app, id)) commit_focus(app, FieldId::TrackTitle);
    return;
  }
  std::vector<std::uint32_t> ids;
  if (app.ui.selection.is(Selection::One)) ids.push_back(app.ui.selection.id);
  if (app.ui.selection.is(Selection::Many)) ids = app.ui.selection.ids;
  // Toggles the id: from track 3, an extending click on 5 gives {3, 5}, and another on 3 leaves
  // {5}, stored as One so that Many holds at least two here.
  if (auto at = std::find(ids.begin(), ids.end(), id); at != ids.end()) {
    ids.erase(at);
  } else {
    ids.push_back(id);
  }
  if (ids.empty()) {
    set_selection(app, Selection::none());
  } else if (ids.size() == 1) {
    const std::uint32_t only = ids.front();
    set_selection(app, Selection::one(only));
    if (title_missing(app, only)) commit_focus(app, FieldId::TrackTitle);
  } else {
    set_selection(app, Selection::many(std::move(ids)));
  }
}

std::optional<std::size_t> list_key_target(ListKey key, std::optional<std::size_t> at, std::size_t count,
                                           std::size_t page) {
  // Must come first: count - 1 would wrap around for an empty list.
  if (count == 0) return std::nullopt;
  const std::size_t last = count - 1;
  const bool forward = key == ListKey::Down || key == ListKey::PageDown || key == ListKey::Home;
  if (!at) return forward ? 0 : last;
  // A row past the end is treated as the last one.
  const std::size_t i = std::min(*at, last);
  switch (key) {
    case ListKey::Down: return std::min(i + 1, last);
    case ListKey::Up: return i > 0 ? i - 1 : 0;
    case ListKey::Home: return 0;
    case ListKey::End: return last;
    case ListKey::PageDown: return std::min(i + page, last);
    // The test keeps the unsigned subtraction from wrapping: from row 3 with a page of 10 this
    // gives 0. Going down, row 2 of 8 gives min(12, 7) = 7.
    case ListKey::PageUp: return i > page ? i - page : 0;
  }
  return i;
}

namespace {

std::optional<ListKey> list_key_of(std::string_view key) {
  if (key == "Down") return ListKey::Down;
  if (key == "Up") return ListKey::Up;
  if (key == "Home") return ListKey::Home;
  if (key == "End") return ListKey::End;
  if (key == "PageDown") return ListKey::PageDown;
  if (key == "PageUp") return ListKey::PageUp;
  return std::nullopt;
}

std::optional<std::size_t> row_of(const std::vector<Track>& tracks, std::uint32_t id) {
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i].id == id) return i;
  }
  return std::nullopt;
}

// The row the keyboard moves from: the selected track, or the one last added to
// a selection of several; none with no track selected.
std::optional<std::size_t> current_row(const App& app) {
  // Reads the release unchecked; selection_keys has made sure that there is one.
  const Selection& s = app.ui.selection;
  const auto& tracks = app.ui.release->tracks;
  if (s.is(Selection::One)) return row_of(tracks, s.id);
  if (s.is(Selection::Many) && !s.ids.empty()) return row_of(tracks, s.ids.back());
  return std::nullopt;
}

// Shift+Down or Shift+Up onto `id`: a step back onto the track added before the
// current one takes the current one out again; any other step adds `id` last.
void extend_to(App& app, std::uint32_t id) {
  std::vector<std::uint32_t> ids;
  if (app.ui.selection.is(Selection::One)) ids.push_back(app.ui.selection.id);
  if (app.ui.selection.is(Selection::Many)) ids = app.ui.selection.ids;
  // From {2, 3, 4} a step onto 3 gives {2, 3}. From {3, 1, 2} a step onto 3 gives {1, 2, 3}: the
  // old entry is erased so that 3 is held once and, being last, becomes the current row.
  if (ids.size() >= 2 && ids[ids.size() - 2] == id) {
    ids.pop_back();
  } else {
    std::erase(ids, id);
    ids.push_back(id);
  }
  set_selection(app, ids.size() == 1 ? Selection::one(ids.front()) : Selection::many(std::move(ids)));
}

void walk_list(App& app, ListKey key) {
  const auto& tracks = app.ui.release->tracks;
  const double window_height = client_area(app).height;
  const std::optional<std::size_t> from = current_row(app);
  const auto to = list_key_target(key, from, tracks.size(), list_page_rows(app.ui, window_height));
  // At either end of the list the target equals the start, so the selection and the scroll
  // position stay as they are.
  if (!to || to == from) return;
  const std::uint32_t id = tracks[*to].id;
  // Shift extends only one row at a time and needs a row to start from; with Home, End or a page
  // key the move selects a single track.
  const bool extend = app.modifiers.shift && from && (key == ListKey::Down || key == ListKey::Up);
  if (extend) {
    extend_to(app, id);
  } else if (!(app.ui.selection == Selection::one(id))) {
    select_track_click(app, id, false, false);
  }
  app.ui.list_scroll = list_scroll_showing(app.ui, window_height, *to, app.ui.list_scroll);
  request_redraw(app);
}

}  // namespace

void selection_keys(App& app, std::string_view key) {
  if (!app.ui.release) return;
  const Modifiers& m = app.modifiers;
  if (const auto list_key = list_key_of(key)) {
    walk_list(app, *list_key);
  } else if (key == "Escape") {
    set_selection(app, Selection::none());
  } else if (m.control && (key == "a" || key == "A")) {
    const auto& tracks = app.ui.release->tracks;
    // A single track can't make a selection of several, so the selection is left alone.
    if (tracks.size() < 2) return;
    std::vector<std::uint32_t> ids;
    // Release order makes the last track the current row, so Shift+Up right afterwards takes that
    // track out.
    for (const auto& t : tracks) ids.push_back(t.id);
    set_selection(app, Selection::many(std::move(ids)));
  }
}

}  // namespace zavrin
