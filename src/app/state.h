#pragma once
// The one state record of the running program (App), owned by the UI thread for the
// whole run: the UiState the view draws from, and everything else only the shell
// reads (the schedule, a row drag in progress, the window, what the last frame drew).
#include <cstdint>
#include <filesystem>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/services.h"
#include "memory/name_memory.h"
#include "platform/accessible.h"
#include "platform/events.h"
#include "platform/instant.h"
#include "release/release.h"
#include "tags/intake.h"
#include "text/engine.h"
#include "ui/place.h"
#include "ui/sender.h"
#include "ui/state.h"
#include "ui/view_frame.h"

namespace zavrin {

class Window;  // platform/window.h: the program's one window

// The state of a pressed track row.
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

// The cover jobs out for the cover the view draws, and the conversion of a CMYK
// cover (app/cover_jobs.h).
struct CoverWork {
  std::uint64_t cover_id = 0;  // the cover the jobs are for
  double scale = 0;            // the scale the sizes asked for are drawn at
  std::shared_ptr<std::atomic<bool>> cancel;  // raised once another cover is drawn
  std::shared_ptr<const CoverImage> image;    // the decoded picture, once a job brought it
  bool decode_out = false;                    // the one decode of cover_id has started
  std::vector<CoverSize> asked;               // sizes out in jobs, not back yet
  std::uint64_t decodes = 0;                  // decode jobs started in the run
  std::uint64_t conversion_serial = 0;        // the last conversion started
  bool conversion_out = false;                // its result is awaited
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

// What ends the work on the open release: it waits for the person's answer when the
// release holds unsaved edits (app/leave_guard.h).
struct Leave {
  enum Kind : std::uint8_t { NewRelease, OpenPaths, CloseWindow };
  Kind kind = NewRelease;
  std::vector<std::filesystem::path> paths;  // OpenPaths: the songs to open instead

  static Leave new_release() { return {NewRelease, {}}; }
  static Leave open_paths(std::vector<std::filesystem::path> p) { return {OpenPaths, std::move(p)}; }
  static Leave close_window() { return {CloseWindow, {}}; }
};

// The application state record, owned by the UI thread for the whole run.
struct App {
  // The outside world as the shell reaches it (real by default, fakes in tests).
  ShellServices services;
  TextEngine text_engine;
  UiState ui;
  EventSender sender;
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
  CoverWork cover_work;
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
  bool keep_control_visible = false;  // the keyboard just moved onto a control: scroll the card to it
  bool press_consumed = false;
  bool lone_alt = false;
  std::optional<FieldId> pressed_field;

  // What the last frame drew, kept from its ViewFrame by render_frame (app/frame.h)
  // for the input that arrives before the next one.
  std::vector<HitRegion> hit_regions;
  std::vector<TextInputHit> text_inputs;
  ViewRect card_rect;
  double card_content_height = 0;
  ViewRect list_rect;

  // Bookkeeping that ties a save's results to the save and the release it was
  // started for (see lifecycle.cpp).
  std::uint64_t release_serial = 0;   // changes whenever another release is opened
  std::uint64_t save_serial = 0;      // the id of the last save started
  std::uint64_t save_release = 0;     // release_serial of that save
  bool save_in_flight = false;        // its worker has not reported SaveFinished yet
  std::string save_fingerprint;       // the release's saved content when it started
  // The open release's content as its song files hold it (release_fingerprint): at
  // the read, then after each save. Content that differs is unsaved.
  std::string clean_fingerprint;

  // What waits for the answer to "Save the changes to …?" (the SaveChanges sheet),
  // and what waits for the save that "Save" started: it goes on once that save
  // ended with everything saved.
  std::optional<Leave> leave_asked;
  std::optional<Leave> leave_after_save;
  // The person let the window close (nothing unsaved, or answered): the loop ends.
  bool close_approved = false;

  // Screen readers: the bridge (none when nobody listens), the tree they were last
  // told and the labels of the frame it was built from (app/access.h).
  std::shared_ptr<AccessBridge> access;
  AccessNode access_tree;
  std::vector<ControlLabel> access_labels;

  // A redraw was asked for since the last frame; the loop draws once before it sleeps.
  bool redraw_requested = false;
};

}  // namespace zavrin
