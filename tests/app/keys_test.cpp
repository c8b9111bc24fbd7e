// The keyboard in front of the fields: the menu's keys (F10, a lone Alt, arrows
// wrapping, Enter, Escape), Ctrl+O and Escape on a sheet, through the event loop
// as the window delivers them (a key press, then the text it typed).
#include <gtest/gtest.h>

#include "app/fields.h"
#include "app/keys.h"
#include "app/loop.h"
#include "input_fixture.h"
#include "ui/menu.h"

namespace zavrin::testing {
namespace {

class Keys : public KeyTest {
 public:
  // Empty when no item is highlighted, as in a closed menu or one opened with the pointer.
  std::optional<std::uint64_t> lit() const { return app_->ui.menu_highlight; }
};

// Filled by position: Shift, Control, Alt.
constexpr Modifiers alt{false, false, true, false};
constexpr Modifiers shift_alt{true, false, true, false};
constexpr Modifiers ctrl{false, true, false, false};
constexpr Modifiers ctrl_shift{true, true, false, false};

TEST(Menu, EntriesWithAndWithoutARelease) {
  const auto without = build_menu(false);
  // Six entries make four items, as two are separators. menu_item() takes an index that counts
  // items alone, while build_menu() returns both kinds.
  ASSERT_EQ(without.size(), 6u);
  EXPECT_EQ(without[0].label, std::optional<std::string>("Open…"));
  EXPECT_EQ(without[0].shortcut, "Ctrl+O");
  EXPECT_FALSE(without[1].label) << "a separator";
  EXPECT_EQ(without[5].label, std::optional<std::string>("About Zavrin"));
  EXPECT_EQ(menu_item_count(false), 4u);
  EXPECT_EQ(menu_item_count(true), 5u);
  // An open release puts New Release in front and pushes the others down by one: item 2 is Updates
  // with a release and Report, the item after it, without.
  EXPECT_EQ(menu_item(true, 0)->action, MenuAction::NewRelease);
  EXPECT_EQ(menu_item(true, 2)->action, MenuAction::Updates) << "separators are not counted";
  EXPECT_EQ(menu_item(false, 2)->action, MenuAction::Report);
  EXPECT_EQ(menu_item(false, 3)->action, MenuAction::About);
  // Four items end at index 3, so 4 gives an empty result, which must not be dereferenced.
  EXPECT_FALSE(menu_item(false, 4));
}

TEST_F(Keys, MenuKeyTable) {
  // A key and the state the menu has to be in after it; the steps of a row build on each other.
  struct Step {
    std::string key;
    Modifiers mods;
    bool open;
    std::optional<std::uint64_t> lit;
  };
  struct Case {
    const char* what;
    bool release_open;
    std::vector<Step> steps;
  };
  const std::optional<std::uint64_t> none;
  // Without a release there are four items, so ArrowUp from 0 wraps to 3; with one there are five
  // and it wraps to 4.
  const std::vector<Case> cases = {
      {"F10 opens with the first item, ArrowUp wraps to the last", false,
       {{"F10", {}, true, 0}, {"Up", {}, true, 3}, {"Down", {}, true, 0}, {"F10", {}, false, none}}},
      {"ArrowDown from the last item comes back to the first", true,
       {{"F10", {}, true, 0}, {"Up", {}, true, 4}, {"Down", {}, true, 0}, {"Down", {}, true, 1}}},
      {"F10 with a modifier does nothing", false, {{"F10", ctrl, false, none}, {"F10", alt, false, none}}},
      {"Escape closes", false, {{"F10", {}, true, 0}, {"Escape", {}, false, none}}},
      {"other keys are taken but do nothing", false, {{"F10", {}, true, 0}, {"x", {}, true, 0}, {"Tab", {}, true, 0}}},
      {"a lone Alt opens and closes", false, {{"Left Alt", alt, true, 0}, {"Right Alt", alt, false, none}}},
      {"Shift+Alt does not", false, {{"Left Alt", shift_alt, false, none}}},
      {"arrows with the menu closed are no menu keys", false, {{"Down", {}, false, none}}},
  };
  for (const auto& c : cases) {
    // The rows share one App, so what the last row left open, highlighted or loaded is put back
    // before the next begins.
    app().ui.menu_open = false;
    app().ui.menu_highlight.reset();
    app().ui.screen = Screen::Empty;
    app().ui.release.reset();
    if (c.release_open) open_three();
    for (const auto& s : c.steps) {
      key(s.key, s.mods);
      EXPECT_EQ(app().ui.menu_open, s.open) << c.what << ": " << s.key;
      EXPECT_EQ(lit(), s.lit) << c.what << ": " << s.key;
    }
  }
}

TEST_F(Keys, AltHeldWithAnotherKeyOrAClickDoesNotToggle) {
  app().ui.screen = Screen::Empty;
  // key() would press and release at once. The halves are sent apart because Alt acts when it
  // comes up, and only if nothing happened while it was down.
  press_only("Left Alt", alt);
  key("f", alt);
  release_only("Left Alt");
  EXPECT_FALSE(app().ui.menu_open) << "Alt+F";
  // A new press starts afresh, so the click is tested without the F of the first part having any
  // say.
  press_only("Left Alt", alt);
  LoopEvent click;
  click.kind = LoopEvent::MouseButton;
  click.button = 1;
  click.pressed = true;
  click.x = click.y = 500;
  on_window_event(app(), loop_, click);
  release_only("Left Alt");
  EXPECT_FALSE(app().ui.menu_open) << "a click between";
}

TEST_F(Keys, EnterRunsTheHighlightedItemOnly) {
  app().ui.screen = Screen::Empty;
  // The app starts on the name prompt with its field focused; without a focus the keys go to the
  // menu and the drop zone.
  app().ui.focus.reset();
  // Opened with the pointer: no highlight, Enter closes and runs nothing.
  app().ui.menu_open = true;
  key("Return");
  EXPECT_FALSE(app().ui.menu_open);
  EXPECT_EQ(app().ui.sheet, SheetKind::None);
  EXPECT_TRUE(asked_.empty());
  // ArrowDown then highlights the first item.
  app().ui.menu_open = true;
  // With no highlight to move from, ArrowDown takes item 0, as it does in the list of tracks.
  key("Down");
  EXPECT_EQ(lit(), std::optional<std::uint64_t>(0));
  key("Return");
  ASSERT_EQ(asked_.size(), 1u) << "Open…";
  EXPECT_TRUE(asked_[0].folders);
  // F10, ArrowUp, Enter: About.
  key("F10");
  // From item 0 this wraps to item 3, which is About while no release is open.
  key("Up");
  key("Keypad Enter");
  EXPECT_EQ(app().ui.sheet, SheetKind::About);
  EXPECT_FALSE(app().ui.menu_open);
}

TEST_F(Keys, AKeyTheMenuTakesTypesNothing) {
  app().ui.first_name = "Mi";
  // The text being edited is held apart from first_name, so both are set to the same value before
  // typing goes on from it.
  app().ui.edit = new_edit_field("Mi");
  key("F10");
  key("r", {}, "r");
  EXPECT_EQ(app().ui.first_name, "Mi");
  key("Escape");
  key("r", {}, "r");
  EXPECT_EQ(app().ui.first_name, "Mir");
}

TEST_F(Keys, CtrlO) {
  // On the name prompt: no dialog, and nothing typed.
  app().ui.first_name = "Mi";
  app().ui.edit = new_edit_field("Mi");
  key("o", ctrl, "o");
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(app().ui.first_name, "Mi");
  // On the drop zone, with Shift too: the release dialog; the chosen folder is read.
  app().ui.screen = Screen::Empty;
  app().ui.focus.reset();
  // The answer the next file dialog gives; without a choice there would be nothing to read and no
  // reader to count.
  chosen_ = std::vector<std::filesystem::path>{"/m/album"};
  key("o", ctrl_shift);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].title, "Choose your release");
  EXPECT_EQ(started_.size(), 1u) << "a reader started";
  // While it reads: nothing.
  key("O", ctrl);
  // The reader has not reported back, so ui.busy is still set and holds a second dialog off.
  EXPECT_EQ(asked_.size(), 1u);
  // The layout's key decides, not the text it types.
  app().ui.busy.reset();
  // With busy cleared, the key's name is all that can keep the dialog away: a key named q that
  // types an o is not Ctrl+O.
  key("q", ctrl, "o");
  EXPECT_EQ(asked_.size(), 1u);
}

TEST_F(Keys, EscapeOnASheet) {
  open_three();
  // The year is a field of the header's card, so the header has to be selected before the field is
  // focused.
  app().ui.selection = Selection::header();
  app().ui.sheet = SheetKind::Crash;
  commit_focus(app(), FieldId::ReleaseYear);
  key("Escape");
  EXPECT_FALSE(app().ui.focus) << "the field takes Escape first";
  EXPECT_EQ(app().ui.sheet, SheetKind::Crash);
  EXPECT_TRUE(cleared_.empty());
  // No field has the focus any more, so the letter goes nowhere, and it must not count as an
  // answer to the sheet either.
  key("x", {}, "x");
  EXPECT_EQ(app().ui.sheet, SheetKind::Crash);
  key("Escape");
  EXPECT_EQ(app().ui.sheet, SheetKind::None);
  EXPECT_EQ(cleared_, (std::vector<bool>{false})) << "declined";
  app().ui.sheet = SheetKind::About;
  key("Escape");
  EXPECT_EQ(app().ui.sheet, SheetKind::None);
  // Still the one entry from the Crash sheet; closing About must not add a second.
  EXPECT_EQ(cleared_.size(), 1u) << "About leaves any pending report alone";
}

TEST_F(Keys, SelectionKeysWithoutAFocusedField) {
  open_three();
  app().ui.selection = Selection::one(1);
  key("Down");
  EXPECT_EQ(app().ui.selection, Selection::one(2));
  key("Escape");
  EXPECT_TRUE(app().ui.selection.is(Selection::None));
}

}  // namespace
}  // namespace zavrin::testing
