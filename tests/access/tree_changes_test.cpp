// The accessible tree from hand-made frame records, and the events between two trees.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "access/changes.h"
#include "access/focus.h"
#include "access/ids.h"
#include "access/tree.h"

namespace zavrin {
namespace {

// The records share one rectangle, given as two corners, so trees built from them differ only in
// place, text and flags, and no event can come from a moved box.
ControlLabel label(Place place, std::string name, std::string value = {}, std::uint8_t flags = 0) {
  return ControlLabel{place, ViewRect{10, 20, 110, 60}, std::move(name), std::move(value), {}, flags};
}

// Builds the tree for a 1280 by 800 view; the scale turns its logical sizes into window pixels.
AccessNode tree_of(const UiState& ui, const std::vector<ControlLabel>& labels, double scale = 1) {
  return build_access_tree(AccessInput{ui, labels, 1280, 800, scale, true});
}

// Searches depth first, the node before its children. The result points into the tree passed in,
// so that tree must be a named variable that outlives it; null means the place has no node.
const AccessNode* find(const AccessNode& n, const Place& p) {
  if (n.id == access_id(p)) return &n;
  for (const AccessNode& c : n.children)
    if (const AccessNode* f = find(c, p)) return f;
  return nullptr;
}

// The places cover small and large arguments, among them the highest 32-bit track key, which would
// not survive an id that kept fewer bits of it.
TEST(AccessIds, EveryPlaceComesBackFromItsIdAndTheFrameIsNoPlace) {
  const Place places[] = {Place::of(PlaceKind::FirstScreenName), Place::of(PlaceKind::Field, 20), Place::of(PlaceKind::Track, 0, 0xFFFFFFFFu),
                          Place::of_sheet_button(SheetButton::Backdrop), Place::of(PlaceKind::Caption, 3),
                          Place::of(PlaceKind::Chip, 254)};
  for (const Place& p : places) {
    EXPECT_NE(access_id(p), frame_access_id);
    EXPECT_EQ(place_of_access_id(access_id(p)), p);
  }
  // Neither the frame's own id nor 0 may turn into a place, or a request about the frame would
  // land on a control.
  EXPECT_EQ(place_of_access_id(frame_access_id), std::nullopt);
  EXPECT_EQ(place_of_access_id(0), std::nullopt);
  // Tracks that differ only in their key need different ids, or two rows would be one object.
  EXPECT_NE(access_id(Place::of(PlaceKind::Track, 0, 1)), access_id(Place::of(PlaceKind::Track, 0, 2)));
}

// The input is a flat list of records; the test checks which of them become children of others and
// what their flags turn into.
TEST(AccessTree, ControlsNestInTheirBlocksInReadingOrderWithRolesAndActions) {
  UiState ui;
  ui.focus.reset();
  const std::vector<ControlLabel> labels = {
      label(Place::of(PlaceKind::Menu), "Menu"),
      label(Place::of(PlaceKind::List), "Tracks"),
      label(Place::of(PlaceKind::Track, 0, 7), "1. One, 3:00", {}, ControlLabel::Selected),
      label(Place::of(PlaceKind::Track, 0, 8), "2. Two, 3:01"),
      label(Place::of(PlaceKind::SaveButton), "Saving 1 of 2", {}, ControlLabel::Off),
      label(Place::of(PlaceKind::Explicit), "Explicit", {}, ControlLabel::On),
      label(Place::of(PlaceKind::Toast), "Fixed 2 things"),
      label(Place::of(PlaceKind::Undo), "Undo"),
      label(Place::of_sheet_button(SheetButton::Backdrop), "Zavrin quit unexpectedly.", {}, ControlLabel::Urgent),
      label(Place::of_sheet_button(SheetButton::SendReport), "Send report"),
      label(Place::of(PlaceKind::Track, 0, 7), "a second record of a place"),
  };
  // At scale 2 the 1280 logical pixels of width become 2560.
  const AccessNode frame = tree_of(ui, labels, 2);
  EXPECT_EQ(frame.role, AccessRole::Frame);
  EXPECT_EQ(frame.name, "Zavrin");
  EXPECT_EQ(frame.width, 2560);
  // Eleven records give six children: two tracks go under the list, Undo under the toast, Send
  // report under the sheet, and the repeated track is dropped.
  ASSERT_EQ(frame.children.size(), 6u);  // Menu, list, save, Explicit, toast, sheet

  const AccessNode& list = frame.children[1];
  EXPECT_EQ(list.role, AccessRole::List);
  ASSERT_EQ(list.children.size(), 2u);
  // The first record of track 7 keeps its name; the later one for the same place changes nothing.
  EXPECT_EQ(list.children[0].name, "1. One, 3:00");
  EXPECT_TRUE(list.children[0].states & access_state::Selected);
  EXPECT_FALSE(list.children[1].states & access_state::Selected);
  EXPECT_EQ(list.children[0].action, "select");
  // The record's left edge of 10 doubles to 20, and its height of 60 - 20 = 40 doubles to 80.
  EXPECT_EQ(list.children[0].x, 20);  // window pixels at scale 2
  EXPECT_EQ(list.children[0].height, 80);

  const AccessNode& save = frame.children[2];
  EXPECT_EQ(save.role, AccessRole::PushButton);
  // The Off flag takes away both the Enabled state and the action, so a reader is not offered a
  // press that does nothing.
  EXPECT_FALSE(save.states & access_state::Enabled);
  EXPECT_EQ(save.action, "");
  const AccessNode& explicit_switch = frame.children[3];
  EXPECT_EQ(explicit_switch.role, AccessRole::ToggleButton);
  EXPECT_TRUE(explicit_switch.states & access_state::Checked);

  const AccessNode& toast = frame.children[4];
  EXPECT_EQ(toast.role, AccessRole::Notification);
  // A toast waits its turn, while the sheet below, flagged Urgent, is an Alert and interrupts.
  EXPECT_EQ(toast.live, AccessLive::Polite);
  ASSERT_EQ(toast.children.size(), 1u);
  EXPECT_EQ(toast.children[0].name, "Undo");

  const AccessNode& sheet = frame.children[5];
  EXPECT_EQ(sheet.role, AccessRole::Alert);
  EXPECT_EQ(sheet.live, AccessLive::Assertive);
  EXPECT_TRUE(sheet.states & access_state::Modal);
  ASSERT_EQ(sheet.children.size(), 1u);
  EXPECT_EQ(sheet.children[0].action, "press");
}

TEST(AccessTree, TheFocusedFieldCarriesTheEditedTextCaretAndSelection) {
  UiState ui;
  ui.focus = FieldId::TrackTitle;
  ui.edit.text = "Night Drive";
  // Anchor 0 and caret 5 select "Night"; both ends must reach the node unswapped.
  ui.edit.caret = 5;
  ui.edit.anchor = 0;
  const std::vector<ControlLabel> labels = {label(Place::of(PlaceKind::Field, 1), "Give it a title", "Night Drive"),
                                            label(Place::of(PlaceKind::Field, 2), "Artist", "Mira Lune")};
  const AccessNode frame = tree_of(ui, labels);
  const AccessNode* title = find(frame, Place::of(PlaceKind::Field, 1));
  const AccessNode* artist = find(frame, Place::of(PlaceKind::Field, 2));
  // Stops the test here if a field is missing, since the lines below dereference both pointers.
  ASSERT_TRUE(title && artist);
  EXPECT_EQ(title->role, AccessRole::Entry);
  EXPECT_TRUE(title->states & access_state::Focused);
  EXPECT_TRUE(title->states & access_state::Editable);
  EXPECT_EQ(title->caret, 5u);
  EXPECT_EQ(title->anchor, 0u);
  EXPECT_FALSE(artist->states & access_state::Focused);
  EXPECT_EQ(artist->text, "Mira Lune");
  // A field without the focus has no edit state to read, so its caret is put at the end of its
  // text, here 9.
  EXPECT_EQ(artist->caret, artist->text.size());
}

// Each case changes a fresh UiState and names the one place that should hold the focus. Together
// they fix the precedence: a sheet or an open menu comes before the field, and a lit menu item or
// a control the keyboard is on comes before its container.
TEST(AccessTree, AnOpenSheetOrMenuHoldsTheFocus) {
  struct Case {
    const char* name;
    std::function<void(UiState&)> set;
    Place focused;
  } cases[] = {
      {"a field", [](UiState& ui) { ui.focus = FieldId::FirstScreenName; }, Place::of(PlaceKind::FirstScreenName)},
      {"nothing", [](UiState& ui) { ui.focus.reset(); }, Place{}},
      {"the About sheet", [](UiState& ui) { ui.sheet = SheetKind::About; }, Place::of_sheet_button(SheetButton::Backdrop)},
      {"the open menu", [](UiState& ui) { ui.menu_open = true; }, Place::of(PlaceKind::MenuCatch)},
      {"the menu's lit item", [](UiState& ui) { ui.menu_open = true; ui.menu_highlight = 2; }, Place::of(PlaceKind::MenuItem, 2)},
      {"the control the keyboard is on", [](UiState& ui) { ui.focus.reset(); ui.focused_control = Place::of(PlaceKind::SaveButton); },
       Place::of(PlaceKind::SaveButton)},
      {"a chip under its field",
       [](UiState& ui) { ui.suggestions = {"Ada"}; ui.focused_control = Place::of(PlaceKind::Chip, 0); },
       Place::of(PlaceKind::Chip, 0)},
      {"a sheet's button the keyboard is on",
       [](UiState& ui) {
         // With the sheet open and one of its own buttons under the keyboard, the button is
         // expected and not the backdrop as in the plain About case.
         ui.sheet = SheetKind::About;
         ui.focused_control = Place::of_sheet_button(SheetButton::Licenses);
       },
       Place::of_sheet_button(SheetButton::Licenses)},
  };
  for (const Case& c : cases) {
    // Built anew each time, so that a sheet or menu opened by one case cannot leak into the next.
    UiState ui;
    c.set(ui);
    EXPECT_EQ(focused_place(ui), c.focused) << c.name;
  }
  UiState ui;
  ui.sheet = SheetKind::About;
  const AccessNode frame = tree_of(ui, {label(Place::of(PlaceKind::FirstScreenName), "Who"),
                                        label(Place::of_sheet_button(SheetButton::Backdrop), "Zavrin")});
  // The field's record is still in the frame under the sheet, yet only the sheet may carry
  // Focused.
  EXPECT_FALSE(frame.children[0].states & access_state::Focused);
  EXPECT_TRUE(frame.children[1].states & access_state::Focused);
}

// One change between two trees and the events it makes.
struct ChangeCase {
  const char* name;
  std::vector<ControlLabel> before, after;
  std::optional<FieldId> focus_before, focus_after;
  // The complete list in the order told: an extra, missing or swapped event fails the case.
  std::vector<AccessEvent::Kind> kinds;
};

// Drops ids and texts so that a whole event list can be compared with a case's short list of
// kinds.
std::vector<AccessEvent::Kind> kinds_of(const std::vector<AccessEvent>& events) {
  std::vector<AccessEvent::Kind> k;
  for (const AccessEvent& e : events) k.push_back(e.kind);
  return k;
}

TEST(AccessChanges, EachChangeIsToldOnce) {
  using K = AccessEvent::Kind;
  const Place name_field = Place::of(PlaceKind::FirstScreenName);
  const Place title = Place::of(PlaceKind::Field, 1), artist = Place::of(PlaceKind::Field, 2);
  // Some cases make more events than the change suggests. A toast's new text is both a Name and a
  // Shown, so that it is spoken. A sheet turning Urgent keeps its place but is told as one child
  // removed and another added. "Mi" growing to "Mira" without the focus also moves the caret, from
  // 2 to 4, because it sits at the end.
  const ChangeCase cases[] = {
      {"nothing changed", {label(Place::of(PlaceKind::SaveButton), "Save")}, {label(Place::of(PlaceKind::SaveButton), "Save")}, {}, {}, {}},
      {"a button's label", {label(Place::of(PlaceKind::SaveButton), "Save")}, {label(Place::of(PlaceKind::SaveButton), "Saved")}, {}, {},
       {K::Name}},
      {"a toast's new text is spoken again", {label(Place::of(PlaceKind::Toast), "One")},
       {label(Place::of(PlaceKind::Toast), "Two")}, {}, {}, {K::Name, K::Shown}},
      {"a toast arrives", {}, {label(Place::of(PlaceKind::Toast), "Fixed 4 things")}, {}, {}, {K::ChildAdded, K::Shown}},
      {"a control goes", {label(Place::of(PlaceKind::Continue), "Continue")}, {}, {}, {}, {K::ChildRemoved}},
      {"the focus moves by Tab", {label(title, "Title"), label(artist, "Artist")},
       {label(title, "Title"), label(artist, "Artist")}, FieldId::TrackTitle, FieldId::TrackArtist,
       {K::State, K::State}},
      {"a selected row", {label(Place::of(PlaceKind::List), "Tracks"), label(Place::of(PlaceKind::Track, 0, 1), "1. A")},
       {label(Place::of(PlaceKind::List), "Tracks"), label(Place::of(PlaceKind::Track, 0, 1), "1. A", {}, ControlLabel::Selected)},
       {}, {}, {K::State, K::SelectionChanged}},
      {"a sheet of another kind is another object",
       {label(Place::of_sheet_button(SheetButton::Backdrop), "Zavrin")},
       {label(Place::of_sheet_button(SheetButton::Backdrop), "Zavrin quit unexpectedly.", {}, ControlLabel::Urgent)},
       {}, {}, {K::ChildRemoved, K::ChildAdded, K::Shown}},
      {"typing in an unfocused field moves its caret to the end", {label(name_field, "Who", "Mi")},
       {label(name_field, "Who", "Mira")}, std::nullopt, std::nullopt, {K::TextInserted, K::CaretMoved}},
  };
  for (const ChangeCase& c : cases) {
    UiState a, b;
    a.focus = c.focus_before;
    b.focus = c.focus_after;
    // The two states differ only in their focus, so other events must come from the labels.
    const auto events = tree_changes(tree_of(a, c.before), tree_of(b, c.after));
    EXPECT_EQ(kinds_of(events), c.kinds) << c.name;
  }
}

// The focus moves backwards here, from artist to title. Events told in tree order would announce
// the title's gain before the artist's loss; the test demands the loss first.
TEST(AccessChanges, TheOldFocusLeavesBeforeTheNewOneArrivesAndBothComeLast) {
  const Place title = Place::of(PlaceKind::Field, 1), artist = Place::of(PlaceKind::Field, 2);
  UiState a, b;
  a.focus = FieldId::TrackArtist;
  b.focus = FieldId::TrackTitle;
  // The title also gains a letter, so there are text events that must come before the two focus
  // events.
  b.edit.text = "x";
  b.edit.caret = b.edit.anchor = 1;
  const auto events = tree_changes(tree_of(a, {label(title, "Title", ""), label(artist, "Artist", "")}),
                                   tree_of(b, {label(title, "Title", "x"), label(artist, "Artist", "")}));
  // Guards the index below, where size() - 2 would wrap around on a shorter list.
  ASSERT_GE(events.size(), 2u);
  const AccessEvent& off = events[events.size() - 2];
  const AccessEvent& on = events.back();
  EXPECT_EQ(off.kind, AccessEvent::State);
  EXPECT_EQ(off.id, access_id(artist));
  EXPECT_FALSE(off.on);
  EXPECT_EQ(on.id, access_id(title));
  EXPECT_TRUE(on.on);
  EXPECT_EQ(on.state, access_state::Focused);
}

// The two accented letters share their first byte, C3, so a bytewise comparison would cut inside
// the character; the whole letter must be removed and inserted, at offset 3. In "aa" to "aaa" the
// common start is matched first, which puts the new letter at 2 and not at 0.
TEST(AccessChanges, TextEditsAreCutOnCharacterBoundaries) {
  struct Case {
    const char* name;
    std::string before, after;
    std::string removed, inserted;
    std::uint64_t offset;
  } cases[] = {
      {"typed at the end", "Mira", "Mira L", "", " L", 4},
      {"deleted in the middle", "Night Drive", "Nigh Drive", "t", "", 4},
      {"one accented letter for another", "Caf\xC3\xA9", "Caf\xC3\xA8", "\xC3\xA9", "\xC3\xA8", 3},
      {"replaced whole", "abc", "xyz", "abc", "xyz", 0},
      {"a repeated letter doubled", "aa", "aaa", "", "a", 2},
  };
  for (const Case& c : cases) {
    UiState ui;
    // Without a focus the node's text comes from the record's value, which is what each case
    // varies.
    ui.focus.reset();
    const Place p = Place::of(PlaceKind::FirstScreenName);
    const auto events = tree_changes(tree_of(ui, {label(p, "Who", c.before)}), tree_of(ui, {label(p, "Who", c.after)}));
    std::string removed, inserted;
    // No case expects 999, so it shows up in the failure if neither text event arrives.
    std::uint64_t offset = 999;
    for (const AccessEvent& e : events) {
      // The comma keeps both assignments under the if. When a text is replaced, the later of the
      // two events sets the offset that is compared.
      if (e.kind == AccessEvent::TextRemoved) removed = e.text, offset = e.offset;
      if (e.kind == AccessEvent::TextInserted) inserted = e.text, offset = e.offset;
    }
    EXPECT_EQ(removed, c.removed) << c.name;
    EXPECT_EQ(inserted, c.inserted) << c.name;
    EXPECT_EQ(offset, c.offset) << c.name;
  }
}

// Telling index 2 before index 1 keeps each index valid for a listener that removes children as it
// hears of them; in the other order the second one would already have shifted.
TEST(AccessChanges, RemovedChildrenAreToldFromTheEndWithTheirOldIndex) {
  UiState ui;
  const std::vector<ControlLabel> before = {label(Place::of(PlaceKind::Menu), "Menu"),
                                            label(Place::of(PlaceKind::Continue), "Continue"),
                                            label(Place::of(PlaceKind::ChooseFiles), "Choose files")};
  // Menu stays at index 0, so the two controls after it are the only difference.
  const auto events = tree_changes(tree_of(ui, before), tree_of(ui, {before[0]}));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].child, access_id(Place::of(PlaceKind::ChooseFiles)));
  EXPECT_EQ(events[0].index, 2u);
  EXPECT_EQ(events[1].child, access_id(Place::of(PlaceKind::Continue)));
  EXPECT_EQ(events[1].index, 1u);
}

}  // namespace
}  // namespace zavrin
