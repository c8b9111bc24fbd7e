/*
 * Turns the left button's press and release into actions. press_pointer stores the position, runs
 * press_place and keeps its answer in press_consumed; release_pointer then drops a dragged row, or
 * swallows the release of a consumed press, or runs the release action of the place found by a
 * fresh hit test. click_place plays both halves in one call. pointer_x and pointer_y must be set
 * before press_place, which reads them for counting and word selection.
 */
#include "app/pointer.h"

#include <cmath>
#include <utility>

#include "app/drag.h"
#include "app/schedule.h"
#include "app/caret_hit.h"

namespace zavrin {
namespace {

constexpr double same_spot_px = 4;
constexpr std::uint64_t click_run_ms = 500;

}  // namespace

std::uint8_t count_press(App& app, double x, double y) {
  const Instant now = app.services.clock();
  // Distance and time are measured from the press just before, not the first of the run, so a run
  // may drift: presses at x = 10, 13 and 16 count 1, 2, 3, while 10 then 14 starts again at 1.
  const bool same_spot = std::abs(x - app.last_press_x) < same_spot_px && std::abs(y - app.last_press_y) < same_spot_px;
  const bool soon = now.nanos_since(app.last_press_at) < click_run_ms * 1'000'000u;
  if (same_spot && soon) {
    // A long run stays a run (everything selected) rather than wrapping to 0.
    if (app.press_count < 255) app.press_count += 1;
  } else {
    app.press_count = 1;
  }
  app.last_press_at = now;
  app.last_press_x = x;
  app.last_press_y = y;
  return app.press_count;
}

bool press_place(App& app, const Place& place) {
  // The pointer takes over: the keyboard's ring goes until the keyboard moves again.
  if (!app.ui.focused_control.is_none()) {
    app.ui.focused_control = Place{};
    request_redraw(app);
  }
  // Counted for every kind of place, so a press elsewhere breaks the run of a field.
  const std::uint8_t presses = count_press(app, app.pointer_x, app.pointer_y);
  switch (place.kind) {
    case PlaceKind::FirstScreenName:
      select_word_at(app, FieldId::FirstScreenName, app.pointer_x, presses);
      request_redraw(app);
      return true;
    case PlaceKind::Field:
      if (const auto field = place.field()) select_word_at(app, *field, app.pointer_x, presses);
      request_redraw(app);
      return true;
    // Not consumed: the release must still reach drop_row or, without a drag, the row's click.
    case PlaceKind::Track: (void)press_row(app, place.id); return false;
    case PlaceKind::Chip:
      use_suggestion(app, place.sub);
      request_redraw(app);
      return true;
    case PlaceKind::ChipX:
      forget_suggestion(app, place.sub);
      request_redraw(app);
      return true;
    case PlaceKind::TitleSuggestion:
      use_title_suggestion(app);
      request_redraw(app);
      return true;
    // These act on the release (perform_place_action).
    case PlaceKind::Continue:
    case PlaceKind::ChooseFiles:
    case PlaceKind::NewRelease:
    case PlaceKind::ReleaseHeader:
    case PlaceKind::AddCover:
    case PlaceKind::AddTracks:
    case PlaceKind::OrderOk:
    case PlaceKind::SaveButton:
    case PlaceKind::Undo:
    case PlaceKind::List:
    case PlaceKind::Explicit:
    case PlaceKind::MoreDetails:
    case PlaceKind::CoverArea:
    case PlaceKind::Card:
    case PlaceKind::BannerX:
    case PlaceKind::BannerApply:
    case PlaceKind::Menu:
    case PlaceKind::MenuItem:
    case PlaceKind::MenuCatch:
    case PlaceKind::SheetButton:
    case PlaceKind::Toast:
    case PlaceKind::Banner:
    case PlaceKind::Caption:
    case PlaceKind::ReleaseHeaderText:
    case PlaceKind::None: return false;
  }
  return false;
}

void press_pointer(App& app, const Place& place, double x, double y) {
  app.pointer_x = x;
  app.pointer_y = y;
  if (place.kind == PlaceKind::SaveButton) {
    app.ui.save_pressed = true;
    request_redraw(app);
  }
  app.press_consumed = press_place(app, place);
}

void click_place(App& app, const Place& place, double x, double y) {
  // Here release_pointer would hit-test the point and act on whatever else lies there, so the
  // given place is acted on directly and press_consumed stays untouched.
  if (hit_test(app.hit_regions, x, y) != place) {
    app.pointer_x = x;
    app.pointer_y = y;
    // A row's press only readies a drag; its click is the release's selection.
    if (place.kind != PlaceKind::Track && press_place(app, place)) return;
    perform_place_action(app, place);
    return;
  }
  press_pointer(app, place, x, y);
  release_pointer(app);
}

void release_pointer(App& app) {
  if (app.ui.save_pressed) request_redraw(app);
  app.ui.save_pressed = false;
  app.pressed_field.reset();
  // A dropped row ends the gesture; the flag is cleared by hand because the exchange below is
  // skipped.
  if (drop_row(app, true)) {
    app.press_consumed = false;
    return;
  }
  const Place place = hit_test(app.hit_regions, app.pointer_x, app.pointer_y);
  // Reading also resets the flag, so one consumed press silences just one release.
  if (std::exchange(app.press_consumed, false)) return;
  perform_place_action(app, place);
}

}  // namespace zavrin
