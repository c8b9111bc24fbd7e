#pragma once
// What the pointer can land on: the regions of the last frame, what each stands
// for, and the one rule that turns a point into a place (the shell uses it too).
#include <cstdint>
#include <optional>
#include <vector>

#include "ui/field_id.h"

namespace zavrin {

// What a region stands for. The shell switches over these without a default, so a
// new kind is added here and then wherever the compiler asks for it.
enum class PlaceKind : std::uint8_t {
  FirstScreenName,  // the name field of the first screen
  Continue,         // its "Continue" button
  ChooseFiles,      // the drop target of the empty screen
  NewRelease,       // the "New release" pill in the header
  ReleaseHeader,    // the release header block
  AddCover,         // the small cover tile without a cover
  Track,            // one track row (id = track id)
  AddTracks,        // the "Add tracks" row
  OrderOk,          // the "Looks right" button
  SaveButton,       // the save button
  Undo,             // the Undo button of a toast
  List,             // the whole list panel (fallback)
  Field,            // a text field (sub = its FieldId)
  Chip,             // a suggestion chip (sub = index)
  ChipX,            // a chip's remove mark (sub = index)
  TitleSuggestion,  // the title offered from the file name
  Explicit,         // the Explicit switch
  MoreDetails,      // "More details" / "Fewer details"
  CoverArea,        // the large cover area of the card
  Card,             // the card column; the banner's body
  BannerX,          // the banner's close mark
  BannerApply,      // the banner's apply button
  Menu,             // the menu button
  MenuItem,         // one menu item (sub = item index)
  MenuCatch,        // the whole window while the menu is open
  SheetButton,      // a button of a sheet, or the window behind it (sub = a SheetButton)
  // Places only screen readers are told of (no region stands for them): blocks that
  // hold controls, and the caption buttons (the window chrome answers their presses).
  Toast,              // the toast with its text
  Banner,             // the banner with its text
  Caption,            // a caption button (sub = a CaptionButton)
  ReleaseHeaderText,  // a part of the release header (sub = 0 title, 1 artist, 2 year, 3 cover)
  None = 255,
};

// The buttons of the sheets: what the sheets record and the shell runs.
enum class SheetButton : std::uint8_t {
  Close,       // the sheet's close mark
  Backdrop,    // the whole window behind the sheet
  Site,        // the web page link
  Support,     // "Support"
  Licenses,    // "Licenses"
  SendReport,  // "Send report"
  DontSend,    // "Don’t send"
  Save,        // "Save" (the question before unsaved edits are left)
  DontSave,    // "Don’t save"
  Cancel,      // "Cancel"
};

// The three caption buttons at the top right, left to right.
enum class CaptionButton : std::uint8_t { None = 0, Minimize = 1, Maximize = 2, Close = 3 };

// What a region stands for; also what the UI state keeps as the hovered place.
struct Place {
  PlaceKind kind = PlaceKind::None;
  std::uint8_t sub = 0;  // a field id, a chip / menu-item index or a sheet button (see below)
  std::uint32_t id = 0;  // the track id of a Track region

  static constexpr Place of(PlaceKind kind, std::uint8_t sub = 0, std::uint32_t id = 0) {
    Place p;
    p.kind = kind;
    p.sub = sub;
    p.id = id;
    return p;
  }
  static constexpr Place of_field(FieldId field) { return of(PlaceKind::Field, static_cast<std::uint8_t>(field)); }
  static constexpr Place of_sheet_button(SheetButton button) {
    return of(PlaceKind::SheetButton, static_cast<std::uint8_t>(button));
  }
  static constexpr Place of_caption(CaptionButton button) {
    return of(PlaceKind::Caption, static_cast<std::uint8_t>(button));
  }

  constexpr bool is_none() const { return kind == PlaceKind::None; }
  // The field of a Field place; none for any other place.
  constexpr std::optional<FieldId> field() const {
    if (kind != PlaceKind::Field || sub > static_cast<std::uint8_t>(last_field_id)) return std::nullopt;
    return static_cast<FieldId>(sub);
  }
  // The button of a SheetButton place; none for any other place.
  constexpr std::optional<SheetButton> sheet_button() const {
    if (kind != PlaceKind::SheetButton || sub > static_cast<std::uint8_t>(SheetButton::Cancel)) return std::nullopt;
    return static_cast<SheetButton>(sub);
  }
  // The button of a Caption place; None for any other place.
  constexpr CaptionButton caption_button() const {
    if (kind != PlaceKind::Caption || sub > static_cast<std::uint8_t>(CaptionButton::Close)) return CaptionButton::None;
    return static_cast<CaptionButton>(sub);
  }
  friend constexpr bool operator==(const Place&, const Place&) = default;
};

// One clickable area of the last frame, logical pixels, window coordinates.
// Left and top edges are inside, right and bottom edges outside.
struct HitRegion {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Place place;

  constexpr bool contains(double x, double y) const {
    return x0 <= x && x < x1 && y0 <= y && y < y1;
  }
};

// The place under (x, y): the last region holding the point that is not the list
// panel wins; where none does, the first list-panel region holding it; else None.
Place hit_test(const std::vector<HitRegion>& regions, double x, double y);

enum class Screen : uint8_t { First = 0, Empty = 1, Release = 2 };

// SaveChanges asks before a release with unsaved edits is closed or replaced.
enum class SheetKind : uint8_t { None = 255, About = 5, Crash = 6, SaveChanges = 7 };

}  // namespace zavrin
