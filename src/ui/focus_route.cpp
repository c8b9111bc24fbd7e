#include "ui/focus_route.h"

#include <algorithm>

namespace zavrin {
namespace {

using F = FieldId;

Place field(FieldId f) { return Place::of_field(f); }
Place control(PlaceKind kind) { return Place::of(kind); }

// The card's stops top to bottom: its fields with the switches and the offered
// title where the card draws them.
std::vector<Place> card_stops(Selection::Kind kind, bool more_details, bool title_offer) {
  const Place more = control(PlaceKind::MoreDetails);
  switch (kind) {
    case Selection::None: return {};
    case Selection::One: {
      std::vector<Place> stops{field(F::TrackTitle)};
      if (title_offer) stops.push_back(control(PlaceKind::TitleSuggestion));
      stops.insert(stops.end(), {field(F::TrackArtist), field(F::TrackFeat), control(PlaceKind::Explicit),
                                 field(F::TrackGenre), more});
      if (more_details)
        stops.insert(stops.end(), {field(F::TrackWriters), field(F::TrackProducers), field(F::TrackIsrc),
                                   field(F::TrackNumber)});
      return stops;
    }
    case Selection::Header: {
      std::vector<Place> stops{control(PlaceKind::CoverArea), field(F::ReleaseTitle), field(F::ReleaseArtist),
                               field(F::ReleaseYear), field(F::ReleaseGenre), more};
      if (more_details) stops.insert(stops.end(), {field(F::ReleaseLabel), field(F::ReleaseUpc), field(F::ReleaseDiscs)});
      return stops;
    }
    case Selection::Many: {
      std::vector<Place> stops{field(F::ManyTracksArtist), field(F::ManyTracksWriters), more};
      if (more_details)
        stops.insert(stops.end(), {field(F::ManyTracksFeat), field(F::ManyTracksProducers), field(F::ManyTracksGenre)});
      return stops;
    }
  }
  return {};
}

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

void release_column(const UiState& ui, std::vector<Place>& route) {
  const Release& r = *ui.release;
  if (!r.cover) route.push_back(control(PlaceKind::AddCover));
  route.push_back(control(PlaceKind::ReleaseHeader));
  if (ui.order_check && ui.selection.is(Selection::None)) route.push_back(control(PlaceKind::OrderOk));
  if (ui.save_run.kind != SaveRun::Run) route.push_back(control(PlaceKind::AddTracks));
  // The save button keeps its place while a save runs, so the keyboard stays on it.
  route.push_back(control(PlaceKind::SaveButton));
}

bool in(const std::vector<Place>& route, const Place& p) { return std::find(route.begin(), route.end(), p) != route.end(); }

}  // namespace

std::vector<FieldId> tab_order(const Selection& selection, bool more_details) {
  std::vector<FieldId> fields;
  for (const Place& p : card_stops(selection.kind, more_details, false)) {
    if (const auto f = p.field()) fields.push_back(*f);
  }
  return fields;
}

bool offers_title_suggestion(const UiState& ui, const Track& track) {
  const std::string_view typed = ui.focus == FieldId::TrackTitle ? std::string_view(ui.edit.text) : std::string_view(track.title);
  const bool has_title = !trim_white_space_view(typed).empty();
  return track.title_missing && !has_title && !track.title_suggestion.empty();
}

bool name_prompt_ready(const UiState& ui) {
  const bool focused = ui.focus == FieldId::FirstScreenName;
  return !trim_white_space_view(focused ? ui.edit.text : ui.first_name).empty();
}

std::vector<Place> focus_route(const UiState& ui) {
  if (ui.sheet != SheetKind::None) return sheet_route(ui.sheet);
  std::vector<Place> route;
  switch (ui.screen) {
    case Screen::First:
      route.push_back(field(F::FirstScreenName));
      if (name_prompt_ready(ui)) route.push_back(control(PlaceKind::Continue));
      break;
    case Screen::Empty: route.push_back(control(PlaceKind::ChooseFiles)); break;
    case Screen::Release:
      if (!ui.release) break;
      route = card_route(ui);
      release_column(ui, route);
      if (ui.banner) route.insert(route.end(), {control(PlaceKind::BannerX), control(PlaceKind::BannerApply)});
      break;
  }
  if (ui.toast && ui.toast->with_undo) route.push_back(control(PlaceKind::Undo));
  route.push_back(control(PlaceKind::Menu));
  if (ui.screen == Screen::Release && ui.release) route.push_back(control(PlaceKind::NewRelease));
  return route;
}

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
  if (at == route.end()) {
    if (!forward) return route.back();
    const std::vector<Place> card = card_route(ui);
    const auto first_field = std::find_if(card.begin(), card.end(), [](const Place& p) { return p.field().has_value(); });
    return first_field != card.end() && ui.sheet == SheetKind::None ? *first_field : route.front();
  }
  const std::size_t i = static_cast<std::size_t>(at - route.begin());
  const std::size_t n = route.size();
  return route[forward ? (i + 1) % n : (i + n - 1) % n];
}

std::size_t shown_chip_count(const UiState& ui) {
  // The name prompt shows its chips focused or not; a card field only while focused.
  if (!ui.focus && ui.screen != Screen::First) return 0;
  return std::min<std::size_t>(ui.suggestions.size(), 255);
}

bool control_shown(const UiState& ui, const Place& control) {
  if (control.kind == PlaceKind::Chip) return control.sub < shown_chip_count(ui);
  return in(focus_route(ui), control);
}

void forget_hidden_control(UiState& ui) {
  if (!ui.focused_control.is_none() && !control_shown(ui, ui.focused_control)) ui.focused_control = Place{};
}

}  // namespace zavrin
