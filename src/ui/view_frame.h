#pragma once
// One frame of the view as the shell and the view agree on it: what the shell hands
// the view besides the UI state (FrameInput), and everything the view learnt while it
// drew (ViewFrame). The view is a function of these: build_view(ui, input, text)
// returns the frame and writes nothing else; the shell keeps what it needs of the
// frame until the next one (the regions the pointer lands on, where each text field's
// text was drawn, the card and list rectangles).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/instant.h"
#include "render/scene.h"
#include "ui/cover_pictures.h"
#include "ui/field_id.h"
#include "ui/place.h"

namespace zavrin {

// How the three caption buttons look; the window chrome keeps this state.
struct CaptionLook {
  uint8_t window_active = 1;
  CaptionButton hovered = CaptionButton::None;  // a value that names no button counts as None
  CaptionButton pressed = CaptionButton::None;
  bool maximized = false;
};

// What a frame is drawn at, besides the UI state.
struct FrameInput {
  double width = 1280;  // the client area in logical pixels
  double height = 800;
  double scale = 1;     // device pixels per logical pixel
  Instant now;          // the frame's one clock reading: the entry animations run on it
  CaptionLook caption;
};

// One text field as drawn, so a press can be turned into a caret position with
// exactly the measurements used for drawing.
struct TextInputHit {
  double x = 0;                // where the field's text starts as drawn
  float size = 0;              // font size
  float letter_spacing = 0;
  FieldId field{};             // the field drawn
  uint8_t tabular = 0;         // 1 when measured with tabular figures
};

// Whether the focused field was drawn (as a title field or a card row), and that
// field's top and bottom in window coordinates.
struct CaretRecord {
  uint8_t shown = 0;
  double top = 0;
  double bottom = 0;
};

// A rectangle of the frame, logical pixels; all zero for one that was not drawn.
struct ViewRect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// What a screen reader is told of one control or block the frame holds, recorded
// by the view from the words it drew there (drawing never reads these). Recorded in
// reading order, also for a control scrolled out of sight (its box is then empty).
struct ControlLabel {
  Place place;              // the control, or the block (list, menu, sheet, toast) it heads
  ViewRect box;
  std::string name;         // the words it shows: a button's label, a field's label, a row's line
  std::string value;        // a field's text as the view holds it
  std::string description;  // a hint drawn with it (a sheet's body)
  std::uint8_t flags = 0;   // the bits below

  static constexpr std::uint8_t Selected = 1;  // a selected track
  static constexpr std::uint8_t Off = 2;       // drawn as not available now
  static constexpr std::uint8_t On = 4;        // a switch that is on
  static constexpr std::uint8_t Open = 8;      // "Fewer details" shown, the menu open
  static constexpr std::uint8_t Urgent = 16;   // a sheet that must be heard at once
  static constexpr std::uint8_t Closable = 32; // a sheet with a close mark
};

// Everything one build_view call produced.
struct ViewFrame {
  Scene scene;
  std::vector<HitRegion> regions;         // in recording order (hit_test reads them so)
  std::vector<TextInputHit> text_inputs;  // one per text field drawn, in drawing order
  CaretRecord caret;
  ViewRect card_rect;                     // the card column's visible rectangle
  double card_content_height = 0;         // the height of what the card column holds
  ViewRect list_rect;                     // the track list panel
  double list_scroll_limit = 0;           // how far the list was allowed to scroll
  std::vector<CoverWant> cover_wants;     // cover sizes drawn as the stand-in, not made yet
  std::vector<ControlLabel> labels;       // what screen readers are told, in reading order
  ViewRect focus_rect;                    // the focused control's box as drawn (before any clip)
};

}  // namespace zavrin
