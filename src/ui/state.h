#pragma once
// What the view draws from: the UiState record and the records it holds. Plain
// data, written only by the shell (app/state.h holds the App around it) and only
// on the UI thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edit/edit_field.h"
#include "platform/instant.h"
#include "release/release.h"
#include "ui/cover_pictures.h"
#include "ui/field_id.h"
#include "ui/place.h"

namespace zavrin {

// SaveRun (the state of the last save of the open release) lives with the release
// record in release/release.h, because the save button's status depends on it.

// Which part of the release the card and the header edit.
struct Selection {
  enum Kind : std::uint8_t { None, One, Header, Many };
  Kind kind = None;
  std::uint32_t id = 0;              // with One: the track id
  std::vector<std::uint32_t> ids;    // with Many: in the order they were added

  static Selection none() { return {}; }
  static Selection one(std::uint32_t track_id) { return {One, track_id, {}}; }
  static Selection header() { return {Header, 0, {}}; }
  static Selection many(std::vector<std::uint32_t> track_ids) { return {Many, 0, std::move(track_ids)}; }
  bool is(Kind k) const { return kind == k; }
  bool operator==(const Selection&) const = default;
};

// The one transient message, a pill at the top right below the header band.
struct Toast {
  std::string text;
  Instant shown_at;
  bool with_undo = false;
};

// The offer to use a value entered for one track on the other tracks too.
struct Banner {
  std::string label;  // "Genre", "Writers" or "Producers"
  std::string value;
  Instant shown_at;
  Role role = Role::Genre;  // the writers, the producers or the genre
};

// What the view draws of a row drag; written only by the drag animation.
struct RowDragView {
  std::vector<double> offsets;
  std::size_t grabbed = 0;
  std::size_t target = 0;
  double displacement = 0;
  double tilt = 0;
  double scale = 1;
  double lift = 0;
};

// The state the view draws from.
struct UiState {
  std::optional<std::uint64_t> menu_highlight;
  SaveRun save_run;
  std::string first_name;
  EditField edit;
  std::vector<std::string> suggestions;
  SheetKind sheet = SheetKind::None;
  std::optional<RowDragView> row_drag_view;
  std::optional<std::string> busy;
  std::optional<Release> release;
  // The cover's pictures made so far (the cover worker makes them; ui/cover_pictures.h).
  CoverPictures covers;
  std::optional<Banner> banner;
  std::optional<Toast> toast;
  Selection selection;
  std::optional<Instant> selection_changed_at;
  Place hovered;
  double card_scroll = 0;
  double list_scroll = 0;
  // The list's scroll indicator (ui/list_bar.h): when it starts to fade, and whether
  // the pointer is over the list (it then stays).
  std::optional<Instant> list_bar_fade_at;
  bool pointer_over_list = false;
  bool caret_shown = true;
  bool drop_hover = false;
  bool menu_open = false;
  bool empty_folder = false;
  bool more_details = false;
  bool order_check = false;
  bool save_pressed = false;
  Screen screen = Screen::First;
  std::optional<FieldId> focus = FieldId::FirstScreenName;
  // The control the keyboard is on when it is no text field: a button, a switch, a
  // link, or a suggestion chip of the focused field (then `focus` stays on that
  // field). None while a text field or nothing has the keyboard. The view rings it.
  Place focused_control;
};

// The initial UiState: Screen::First with the name field focused, nothing else set.
inline UiState init_ui_state() { return UiState{}; }

}  // namespace zavrin
