/*
 * Computes the keyboard's stops afresh from the UI state on each call and caches nothing.
 * focus_route assembles the list from an open sheet alone, or from the card, the release column,
 * the banner, the toast and the menu. route_step and control_shown then search that list, so
 * stepping and visibility agree on which controls exist. tab_order shares card_stops with the
 * route, which keeps both field orders the same. Only forget_hidden_control writes to the state,
 * so it belongs after the change that may have taken a control away.
 */
#include "ui/focus_route.h"

#include <algorithm>

namespace zavrin {
namespace {

using F = FieldId;

Place field(FieldId f) { return Place::of_field(f); }
Place control(PlaceKind kind) { return Place::of(kind); }

// The card's stops: its fields in their Tab order, then its other controls (the
// offered title, "More details", the Explicit switch or the header's cover).
std::vector<Place> card_stops(Selection::Kind kind, bool more_details, bool title_offer) {
  std::vector<Place> stops;
  switch (kind) {
    case Selection::None: return {};
    case Selection::One:
      stops = {field(F::TrackTitle), field(F::TrackArtist), field(F::TrackFeat), field(F::TrackGenre)};
      if (more_details)
        stops.insert(stops.end(), {field(F::TrackWriters), field(F::TrackProducers), field(F::TrackIsrc),
                                   field(F::TrackNumber)});
      // Only a single track can carry the offer; the header and the several-tracks card ignore
      // title_offer.
      if (title_offer) stops.push_back(control(PlaceKind::TitleSuggestion));
      stops.insert(stops.end(), {control(PlaceKind::MoreDetails), control(PlaceKind::Explicit)});
      return stops;
    case Selection::Header:
      stops = {field(F::ReleaseTitle), field(F::ReleaseArtist), field(F::ReleaseYear), field(F::ReleaseGenre)};
      if (more_details) stops.insert(stops.end(), {field(F::ReleaseLabel), field(F::ReleaseUpc), field(F::ReleaseDiscs)});
      stops.insert(stops.end(), {control(PlaceKind::MoreDetails), control(PlaceKind::CoverArea)});
      return stops;
    case Selection::Many:
      stops = {field(F::ManyTracksArtist), field(F::ManyTracksWriters)};
      if (more_details)
        stops.insert(stops.end(), {field(F::ManyTracksFeat), field(F::ManyTracksProducers), field(F::ManyTracksGenre)});
      stops.push_back(control(PlaceKind::MoreDetails));
      return stops;
  }
  // Each case above returns, so this is reached only by a value outside the enumerators; the card
  // then adds no stops.
  return {};
}

// The pointer leads into ui.release and holds only while that track list is left unchanged. Null
// without a release, for another kind of selection, or when no track has the selected id.
const Track* shown_track(const UiState& ui) {
  if (!ui.release || !ui.selection.is(Selection::One)) return nullptr;
  for (const Track& t : ui.release->tracks) {
    if (t.id == ui.selection.id) return &t;
  }
  return nullptr;
}

// What the card column draws for the selection; nothing for a selected track
// that is gone.
std::vector<Place> card_route(const UiState& ui) {
  if (!ui.release || ui.selection.is(Selection::None)) return {};
  if (ui.selection.is(Selection::One)) {
    const Track* t = shown_track(ui);
    if (!t) return {};
    return card_stops(Selection::One, ui.more_details, offers_title_suggestion(ui, *t));
  }
  return card_stops(ui.selection.kind, ui.more_details, false);
}

// No list holds SheetButton::Backdrop, so the keyboard doesn't stop on the window behind a sheet.
std::vector<Place> sheet_route(SheetKind sheet) {
  switch (sheet) {
    case SheetKind::About:
      return {Place::of_sheet_button(SheetButton::Close), Place::of_sheet_button(SheetButton::Site),
              Place::of_sheet_button(SheetButton::Support), Place::of_sheet_button(SheetButton::Licenses)};
    case SheetKind::Crash:
      return {Place::of_sheet_button(SheetButton::SendReport), Place::of_sheet_button(SheetButton::DontSend)};
    case SheetKind::SaveChanges:
      return {Place::of_sheet_button(SheetButton::Save), Place::of_sheet_button(SheetButton::DontSave),
              Place::of_sheet_button(SheetButton::Cancel)};
    case SheetKind::None: break;
  }
  return {};
}

// Dereferences ui.release without a test, so the caller has to make sure there is one. Appends to
// `route`, which keeps card stops already in it ahead of these.
void release_column(const UiState& ui, std::vector<Place>& route) {
  const Release& r = *ui.release;
  if (!r.cover) route.push_back(control(PlaceKind::AddCover));
  route.push_back(control(PlaceKind::ReleaseHeader));
  if (ui.order_check && ui.selection.is(Selection::None)) route.push_back(control(PlaceKind::OrderOk));
  if (ui.save_run.kind != SaveRun::Run) route.push_back(control(PlaceKind::AddTracks));
  // The save button keeps its place while a save runs, so the keyboard stays on it.
  route.push_back(control(PlaceKind::SaveButton));
}

// Compares whole places: kind, sub and id must all match, so one Field place isn't taken for
// another.
bool in(const std::vector<Place>& route, const Place& p) { return std::find(route.begin(), route.end(), p) != route.end(); }

}  // namespace

// Keeps just the Field places of card_stops; Place::field() gives none for a control. A single
// track yields four fields, or eight with more_details. Passing false for the title offer loses
// nothing, as that stop is a control and would be dropped here.
std::vector<FieldId> tab_order(const Selection& selection, bool more_details) {
  std::vector<FieldId> fields;
  for (const Place& p : card_stops(selection.kind, more_details, false)) {
    if (const auto f = p.field()) fields.push_back(*f);
  }
  return fields;
}

bool offers_title_suggestion(const UiState& ui, const Track& track) {
  // While the title has the focus, the editor's text counts instead of track.title, so typing one
  // visible character withdraws the offer and clearing the field brings it back.
  const std::string_view typed = ui.focus == FieldId::TrackTitle ? std::string_view(ui.edit.text) : std::string_view(track.title);
  const bool has_title = !trim_white_space_view(typed).empty();
  return track.title_missing && !has_title && !track.title_suggestion.empty();
}

// Reads the editor while the name field is focused and first_name otherwise. A name of blanks
// trims to nothing, which also keeps "Continue" off the route.
bool name_prompt_ready(const UiState& ui) {
  const bool focused = ui.focus == FieldId::FirstScreenName;
  return !trim_white_space_view(focused ? ui.edit.text : ui.first_name).empty();
}

std::vector<Place> focus_route(const UiState& ui) {
  // Returns before the menu and toast stops are added, so Tab can't leave an open sheet.
  if (ui.sheet != SheetKind::None) return sheet_route(ui.sheet);
  std::vector<Place> route;
  switch (ui.screen) {
    case Screen::First:
      route.push_back(field(F::FirstScreenName));
      if (name_prompt_ready(ui)) route.push_back(control(PlaceKind::Continue));
      break;
    case Screen::Empty: route.push_back(control(PlaceKind::ChooseFiles)); break;
    case Screen::Release:
      // Without a release the card and column have nothing to show, and release_column must not
      // run; the toast and menu stops below still apply.
      if (!ui.release) break;
      route = card_route(ui);
      release_column(ui, route);
      if (ui.banner) route.insert(route.end(), {control(PlaceKind::BannerX), control(PlaceKind::BannerApply)});
      break;
  }
  if (ui.toast && ui.toast->with_undo) route.push_back(control(PlaceKind::Undo));
  // Added on each screen, so the route has at least this stop whenever no sheet is open.
  route.push_back(control(PlaceKind::Menu));
  if (ui.screen == Screen::Release && ui.release) route.push_back(control(PlaceKind::NewRelease));
  return route;
}

// A focused chip is skipped here because chips aren't stops of the route. Answering with its field
// lets route_step go on from that field instead of starting over at an end.
Place focus_place(const UiState& ui) {
  const PlaceKind kind = ui.focused_control.kind;
  if (kind != PlaceKind::None && kind != PlaceKind::Chip) return ui.focused_control;
  if (ui.focus) return Place::of_field(*ui.focus);
  return Place{};
}

Place route_step(const UiState& ui, const Place& from, bool forward) {
  const std::vector<Place> route = focus_route(ui);
  if (route.empty()) return Place{};
  const auto at = std::find(route.begin(), route.end(), from);
  if (at == route.end()) return forward ? route.front() : route.back();
  const std::size_t i = static_cast<std::size_t>(at - route.begin());
  const std::size_t n = route.size();
  // Adding n before subtracting keeps the unsigned index from going below zero. With five stops,
  // forward from 4 gives 5 % 5 = 0, and backward from 0 gives 4 % 5 = 4.
  return route[forward ? (i + 1) % n : (i + n - 1) % n];
}

std::size_t shown_chip_count(const UiState& ui) {
  // The name prompt shows its chips focused or not; a card field only while focused.
  if (!ui.focus && ui.screen != Screen::First) return 0;
  // A chip's index travels in the one-byte Place::sub. With 300 suggestions this gives 255, so the
  // indices run from 0 to 254 and fit.
  return std::min<std::size_t>(ui.suggestions.size(), 255);
}

// Chips are checked by index since the route doesn't list them: with three chips shown, sub 2
// passes and sub 3 doesn't.
bool control_shown(const UiState& ui, const Place& control) {
  if (control.kind == PlaceKind::Chip) return control.sub < shown_chip_count(ui);
  return in(focus_route(ui), control);
}

// Leaves ui.focus alone, so when a chip vanishes the keyboard falls back to the field it belonged
// to.
void forget_hidden_control(UiState& ui) {
  if (!ui.focused_control.is_none() && !control_shown(ui, ui.focused_control)) ui.focused_control = Place{};
}

}  // namespace zavrin
