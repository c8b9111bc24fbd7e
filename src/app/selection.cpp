#include "app/selection.h"

#include <algorithm>

#include "app/fields.h"
#include "app/schedule.h"

namespace zavrin {
namespace {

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
    if (!focus_title && app.ui.selection.is(Selection::One) && app.ui.selection.id == id) {
      set_selection(app, Selection::none());
      return;
    }
    set_selection(app, Selection::one(id));
    if (focus_title || title_missing(app, id)) commit_focus(app, FieldId::TrackTitle);
    return;
  }
  std::vector<std::uint32_t> ids;
  if (app.ui.selection.is(Selection::One)) ids.push_back(app.ui.selection.id);
  if (app.ui.selection.is(Selection::Many)) ids = app.ui.selection.ids;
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

void selection_keys(App& app, std::string_view key) {
  if (!app.ui.release) return;
  const Modifiers& m = app.modifiers;
  if (key == "Tab") {
    if (m.shift) return;
    const std::vector<FieldId> order = tab_order(app.ui.selection, app.ui.more_details);
    if (!order.empty()) commit_focus(app, order.front());
  } else if (key == "Down" || key == "Up") {
    if (!app.ui.selection.is(Selection::One)) return;
    const auto& tracks = app.ui.release->tracks;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      if (tracks[i].id != app.ui.selection.id) continue;
      if (key == "Down" && i + 1 < tracks.size()) select_track_click(app, tracks[i + 1].id, false, false);
      if (key == "Up" && i > 0) select_track_click(app, tracks[i - 1].id, false, false);
      return;
    }
  } else if (key == "Escape") {
    set_selection(app, Selection::none());
  } else if (m.control && (key == "a" || key == "A")) {
    const auto& tracks = app.ui.release->tracks;
    if (tracks.size() < 2) return;
    std::vector<std::uint32_t> ids;
    for (const auto& t : tracks) ids.push_back(t.id);
    set_selection(app, Selection::many(std::move(ids)));
  }
}

}  // namespace zavrin
