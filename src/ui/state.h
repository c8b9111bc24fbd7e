#pragma once
// The one state record of the running program (App) and the part of it the view
// draws from (UiState). Plain data: the view library includes this header and
// links nothing of the app. Only the UI thread reads or changes these records.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/instant.h"
#include "ui/sender.h"
#include "edit/edit_field.h"
#include "platform/events.h"
#include "ui/place.h"

#include "memory/name_memory.h"
#include "release/release.h"
#include "tags/intake.h"
#include "text/engine.h"

namespace zavrin {

class Window;  // platform/window.h: the program's one window

// One byte naming an editable field; an absent optional stands for "none" (255).
enum class FieldId : std::uint8_t {
  First = 0,
  Title = 1,
  TArtist = 2,
  Feat = 3,
  TGenre = 4,
  Writers = 5,
  Producers = 6,
  Isrc = 7,
  TrackNo = 8,
  RelTitle = 9,
  Artist = 10,
  Year = 11,
  RelGenre = 12,
  Label = 13,
  Upc = 14,
  Discs = 15,
  BArtist = 16,
  BWriters = 17,
  BFeat = 18,
  BProducers = 19,
  BGenre = 20,
};
inline constexpr std::uint8_t field_none = 255;
inline constexpr std::uint8_t field_byte(const std::optional<FieldId>& f) {
  return f ? static_cast<std::uint8_t>(*f) : field_none;
}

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
  std::string role;   // "writers", "producers" or "genre"
};

// The state of a pressed track row (in the App).
struct RowDrag {
  std::vector<double> offsets;
  Instant last_move;
  Instant last_frame;
  std::optional<Instant> settle_start;
  double drop_displacement = 0;
  double drop_tilt = 0;
  bool commit = false;
  double drop_scale = 1;
  std::size_t grabbed = 0;
  std::size_t target = 0;
  double press_y = 0;
  double press_scroll = 0;
  double pointer_y = 0;
  double last_y = 0;
  double velocity = 0;
  double tilt = -1.2;
  bool dragging = false;
};

// What the view draws of a row drag (in the UiState); written only by the drag animation.
struct RowDragView {
  std::vector<double> offsets;
  std::size_t grabbed = 0;
  std::size_t target = 0;
  double displacement = 0;
  double tilt = 0;
  double scale = 1;
  double lift = 0;
};

// What a scheduled action does (its payload is in ScheduledAction).
enum class ActionKind : std::uint8_t {
  CheckCrashReport = 0,
  FinishRead = 1,
  ConvertCover = 2,
  OpenQueued = 3,
  ApplyTitle = 4,
  ApplyGenre = 5,
  RevealTrackFix = 6,  // id: track id
  FixesDone = 7,       // flag: show the toast; stamp.secs: the number of fixes
  HideToast = 8,       // stamp: the toast's shown_at
  SaveDone = 9,
  FocusTrackTitle = 10,  // id: track id
  FocusMissingTitle = 11,
  HideBanner = 12,  // stamp: the banner's shown_at
};

// An action with its payload, as run_action receives it.
struct Action {
  ActionKind kind = ActionKind::CheckCrashReport;
  std::uint8_t flag = 0;
  std::uint32_t id = 0;
  Instant stamp;

  static Action of(ActionKind k) { return Action{k, 0, 0, {}}; }
  bool operator==(const Action&) const = default;
};

// One entry of the App's schedule, run once `due` has passed.
struct ScheduledAction {
  Instant due;
  ActionKind kind = ActionKind::CheckCrashReport;
  std::uint8_t flag = 0;
  std::uint32_t id = 0;
  Instant stamp;

  Action action() const { return Action{kind, flag, id, stamp}; }
};

// The part of the App the view draws from.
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
  std::optional<Banner> banner;
  std::optional<Toast> toast;
  Selection selection;
  std::optional<Instant> selection_changed_at;
  Place hovered;
  double card_scroll = 0;
  double list_scroll = 0;
  bool caret_shown = true;
  bool drop_hover = false;
  bool menu_open = false;
  bool empty_folder = false;
  bool more_details = false;
  bool order_check = false;
  bool save_pressed = false;
  Screen screen = Screen::First;
  std::optional<FieldId> focus = FieldId::First;
};

// The initial UiState: Screen::First with the name field focused, nothing else set.
inline UiState init_ui_state() { return UiState{}; }

// The application state record, owned by the UI thread for the whole run.
struct App {
  TextEngine text_engine;
  UiState ui;
  EventSender sender;
  std::vector<HitRegion> hit_regions;
  std::vector<ScheduledAction> schedule;  // in the order of scheduling
  std::vector<std::filesystem::path> open_queue;
  std::filesystem::path app_data;
  std::vector<std::string> removed_names;
  std::string focus_text;
  std::string crash_reason;
  std::optional<IntakeResult> pending_read;
  std::optional<Release> undo_release;
  std::optional<RowDrag> row_drag;
  Instant caret_phase_at;
  Instant last_press_at;
  double last_press_x = 0;
  double last_press_y = 0;
  std::uint8_t press_count = 0;
  std::optional<Instant> read_started;
  bool first_frame_noted = false;
  std::optional<Instant> save_started;
  NameMemory memory;
  // The program's one window, absent until the loop's first resume, and the thread
  // that created it (frames are presented only from there).
  std::shared_ptr<Window> window;
  std::thread::id window_thread;
  double pointer_x = 0;
  double pointer_y = 0;
  Modifiers modifiers;
  bool installer_handed = false;
  bool adding_tracks = false;
  bool edited_since_focus = false;
  bool keep_caret_visible = false;
  bool press_consumed = false;
  bool lone_alt = false;
  std::optional<FieldId> pressed_field;

  // Bookkeeping that ties a save's results to the save and the release it was
  // started for (see lifecycle.cpp).
  std::uint64_t release_serial = 0;   // changes whenever another release is opened
  std::uint64_t save_serial = 0;      // the id of the last save started
  std::uint64_t save_release = 0;     // release_serial of that save
  bool save_in_flight = false;        // its worker has not reported SaveFinished yet
  std::string save_fingerprint;       // the release's saved content when it started

  // A redraw was asked for since the last frame; the loop draws once before it sleeps.
  bool redraw_requested = false;
};

}  // namespace zavrin
