#pragma once
// What the pointer can land on: the regions of the last frame, what each stands
// for, and the one rule that turns a point into a place (the shell uses it too).
#include <cstdint>
#include <vector>

namespace zavrin {

// What a region stands for; also what the UI state keeps as the hovered place.
struct Place {
  uint8_t kind = 255;  // one of the kinds below, or None
  uint8_t sub = 0;     // a field id, a chip / menu-item index or a sheet button id
  uint32_t id = 0;     // the track id of a Track region

  static constexpr uint8_t First = 0;        // the name field of the first screen
  static constexpr uint8_t Continue = 1;     // its "Continue" button
  static constexpr uint8_t ChooseFiles = 2;  // the drop target of the empty screen
  static constexpr uint8_t NewRelease = 3;   // the "New release" pill in the header
  static constexpr uint8_t Head = 4;         // the release header block
  static constexpr uint8_t AddCover = 5;     // the small cover tile without a cover
  static constexpr uint8_t Track = 6;        // one track row (id = track id)
  static constexpr uint8_t AddTracks = 7;    // the "Add tracks" row
  static constexpr uint8_t OrderOk = 8;      // the "Looks right" button
  static constexpr uint8_t Stub = 9;         // the save button
  static constexpr uint8_t Undo = 10;        // the Undo button of a toast
  static constexpr uint8_t List = 11;        // the whole list panel (fallback)
  static constexpr uint8_t Field = 12;       // a text field (sub = field id)
  static constexpr uint8_t Chip = 13;        // a suggestion chip (sub = index)
  static constexpr uint8_t ChipX = 14;       // a chip's remove mark (sub = index)
  static constexpr uint8_t Suggest = 15;     // the title offered from the file name
  static constexpr uint8_t Explicit = 16;    // the Explicit switch
  static constexpr uint8_t More = 17;        // "More details" / "Fewer details"
  static constexpr uint8_t CoverArea = 18;   // the large cover area of the card
  static constexpr uint8_t Card = 19;        // the card column; the banner's body
  static constexpr uint8_t BannerX = 20;     // the banner's close mark
  static constexpr uint8_t BannerApply = 21; // the banner's apply button
  static constexpr uint8_t Menu = 22;        // the menu button
  static constexpr uint8_t MenuItem = 23;    // one menu item (sub = item index)
  static constexpr uint8_t MenuCatch = 24;   // the whole window while the menu is open
  static constexpr uint8_t Sheet = 25;       // a sheet button (sub = button id; 11 = behind)
  static constexpr uint8_t None = 255;

  static constexpr Place of(uint8_t kind, uint8_t sub = 0, uint32_t id = 0) {
    Place p;
    p.kind = kind;
    p.sub = sub;
    p.id = id;
    return p;
  }
  constexpr bool is_none() const { return kind == None; }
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

// The sub ids of the Place::Sheet regions: what the sheets record and the shell runs.
namespace sheet_button {
inline constexpr uint8_t X = 0;           // the About sheet's close mark
inline constexpr uint8_t Backdrop = 11;   // the whole window behind the sheet
inline constexpr uint8_t Site = 12;       // the web page link
inline constexpr uint8_t Support = 13;    // "Support"
inline constexpr uint8_t Licenses = 14;   // "Licenses"
inline constexpr uint8_t SendReport = 16; // "Send report"
inline constexpr uint8_t DontSend = 17;   // "Don’t send"
}  // namespace sheet_button

enum class Screen : uint8_t { First = 0, Empty = 1, Release = 2 };

enum class SheetKind : uint8_t { None = 255, About = 5, Crash = 6 };

}  // namespace zavrin
