// The whole window from the keyboard, through the event loop: Tab along the route,
// Enter or Space on each kind of control doing what its click does, the chips
// under a field, the list keys, Ctrl+S and Ctrl+N, Escape, and the pointer taking
// the ring away.
#include <gtest/gtest.h>

#include <functional>

#include "app/fields.h"
#include "app/selection.h"
#include "app/suggestions.h"
#include "input_fixture.h"
#include "memory/name_memory.h"
#include "ui/editor_metrics.h"
#include "ui/focus_route.h"

namespace zavrin::testing {
namespace {

using K = PlaceKind;

// Modifiers is filled by position, Shift first and Control second; a key sent with {} has none of
// them held.
constexpr Modifiers shift{true, false, false, false};
constexpr Modifiers ctrl{false, true, false, false};

// Builds on KeyTest, whose key() sends a press through the event loop. The tests bring the
// interface into a state by writing to app().ui, send keys, and then read the same state back.
class KeyboardRoute : public KeyTest {
 public:
  // Folds the two places the keyboard can be, the text field in ui.focus and the control in
  // ui.focused_control, into one Place, so that it can be compared with an entry of focus_route().
  Place on() const { return focus_place(app_->ui); }
  // The lookup is dereferenced unchecked, so the id has to belong to the open release.
  Track& t(std::uint32_t id) { return *track_with_id(app(), id); }
  // Ids start at 1, so the row with index i holds track i + 1: after open_many(20) the last row,
  // index 19, is Selection::one(20).
  void open_many(std::size_t n) {
    std::vector<Track> tracks;
    for (std::uint32_t i = 1; i <= n; ++i) tracks.push_back(track(i, "/m/" + std::to_string(i) + ".wav", "T" + std::to_string(i)));
    open_release(release_of(std::move(tracks)));
  }
};

TEST_F(KeyboardRoute, TabWalksTheWholeScreenAndWraps) {
  open_three();
  key("Down");
  ASSERT_EQ(app().ui.selection, Selection::one(1));
  // Taken before the first Tab; the walk below relies on the route staying the same while the
  // keyboard moves along it.
  const std::vector<Place> route = focus_route(app().ui);
  key("Tab");
  EXPECT_EQ(on(), Place::of_field(FieldId::TrackTitle)) << "Tab from nothing: the card's first field";
  // The Tab above already stands on route[0], so the loop starts at 1 and takes as many steps as
  // there are stops. With six stops, i = 5 expects route[5] and i = 6 expects route[6 % 6], the
  // first again, which is the wrap.
  for (std::size_t i = 1; i <= route.size(); ++i) {
    key("Tab");
    EXPECT_EQ(on(), route[i % route.size()]) << "stop " << i;
    // Exactly one of the two holds the keyboard.
    EXPECT_NE(app().ui.focus.has_value(), !app().ui.focused_control.is_none()) << "stop " << i;
  }
  // The loop ended on route[0], so one step back has to land on the last stop and the next one on
  // the stop before it.
  key("Tab", shift);
  EXPECT_EQ(on(), route.back()) << "Shift+Tab goes back, wrapping";
  key("Tab", shift);
  EXPECT_EQ(on(), route[route.size() - 2]);
}

TEST_F(KeyboardRoute, EnterOrSpaceOnAControlDoesWhatItsClickDoes) {
  // One row per control: setup brings the screen to where the control is shown, the key is pressed
  // with the ring on it, and check looks for the effect of a click. The lambdas capture nothing
  // and get the fixture as a parameter.
  struct Case {
    const char* what;
    std::function<void(KeyboardRoute&)> setup;
    Place control;
    const char* key;
    std::function<void(KeyboardRoute&)> check;
  };
  auto three = [](KeyboardRoute& f) { f.open_three(); };
  // Explicit and More details are on a track's card, so a track has to be selected before they are
  // on the route.
  auto one = [](KeyboardRoute& f) {
    f.open_three();
    f.app().ui.selection = Selection::one(2);
  };
  const std::vector<Case> cases = {
      {"Explicit", one, Place::of(K::Explicit), " ",
       [](KeyboardRoute& f) { EXPECT_TRUE(f.t(2).explicit_); }},
      {"More details", one, Place::of(K::MoreDetails), "Return",
       [](KeyboardRoute& f) { EXPECT_TRUE(f.app().ui.more_details); }},
      {"the release header", three, Place::of(K::ReleaseHeader), "Return",
       [](KeyboardRoute& f) { EXPECT_EQ(f.app().ui.selection, Selection::header()); }},
      {"the cover tile", three, Place::of(K::AddCover), " ",
       [](KeyboardRoute& f) {
         // A failed ASSERT leaves just this lambda, which is enough to keep asked_[0] from being
         // read out of an empty vector; the loop below still gets to TearDown().
         ASSERT_EQ(f.asked_.size(), 1u);
         EXPECT_EQ(f.asked_[0].title, "Choose a cover");
       }},
      {"Add tracks", three, Place::of(K::AddTracks), "Return",
       [](KeyboardRoute& f) {
         ASSERT_EQ(f.asked_.size(), 1u);
         EXPECT_EQ(f.asked_[0].title, "Add tracks");
       }},
      {"Looks right",
       [](KeyboardRoute& f) {
         f.open_three();
         f.app().ui.order_check = true;
       },
       Place::of(K::OrderOk), "Keypad Enter", [](KeyboardRoute& f) { EXPECT_FALSE(f.app().ui.order_check); }},
      {"the save button", three, Place::of(K::SaveButton), "Return",
       [](KeyboardRoute& f) {
         // No worker result is delivered in this row, so the run is still going when it is looked
         // at.
         EXPECT_EQ(f.app().ui.save_run.kind, SaveRun::Run);
         EXPECT_EQ(f.app().ui.focused_control, Place::of(K::SaveButton)) << "the keyboard stays on it while it saves";
       }},
      {"the banner's button",
       [](KeyboardRoute& f) {
         f.open_three();
         // The release has no genre of its own. Applying the banner must store "Pop", while the
         // close mark in the next row must leave the genre at "".
         f.app().ui.banner = Banner{"Genre", "Pop", {}, Role::Genre};
       },
       Place::of(K::BannerApply), "Return",
       [](KeyboardRoute& f) {
         EXPECT_EQ(f.app().ui.release->genre, "Pop");
         EXPECT_FALSE(f.app().ui.banner);
       }},
      {"the banner's close mark",
       [](KeyboardRoute& f) {
         f.open_three();
         f.app().ui.banner = Banner{"Genre", "Pop", {}, Role::Genre};
       },
       Place::of(K::BannerX), " ",
       [](KeyboardRoute& f) {
         EXPECT_FALSE(f.app().ui.banner);
         EXPECT_EQ(f.app().ui.release->genre, "");
       }},
      {"the toast's Undo",
       [](KeyboardRoute& f) {
         f.open_three();
         // The copy has to be taken before the title changes, since Undo puts back what
         // undo_release holds; "Album" is the title open_three() gives.
         f.app().undo_release = clone_release(*f.app().ui.release);
         f.app().ui.release->title = "Changed";
         f.app().ui.toast = Toast{"Title set", {}, true};
       },
       Place::of(K::Undo), "Return", [](KeyboardRoute& f) { EXPECT_EQ(f.app().ui.release->title, "Album"); }},
      {"the menu button opens the menu at its first item", three, Place::of(K::Menu), "Return",
       [](KeyboardRoute& f) {
         EXPECT_TRUE(f.app().ui.menu_open);
         // A menu opened with the pointer has no highlight, and Enter would then run nothing; from
         // the keyboard it has to start on item 0.
         EXPECT_EQ(f.app().ui.menu_highlight, std::optional<std::uint64_t>(0));
       }},
      {"New release", three, Place::of(K::NewRelease), " ",
       [](KeyboardRoute& f) {
         EXPECT_EQ(f.app().ui.screen, Screen::Empty);
         EXPECT_FALSE(f.app().ui.release);
       }},
      {"Continue on the name prompt",
       [](KeyboardRoute& f) {
         f.app().ui.first_name = "Ada";
         // The app starts on the name prompt with its field focused. The focus is dropped so that
         // Return goes to the button and not to the field.
         f.app().ui.focus.reset();
       },
       Place::of(K::Continue), "Return", [](KeyboardRoute& f) { EXPECT_EQ(f.app().ui.screen, Screen::Empty); }},
      {"the drop zone's Choose files",
       [](KeyboardRoute& f) {
         f.app().ui.screen = Screen::Empty;
         f.app().ui.focus.reset();
       },
       Place::of(K::ChooseFiles), "Return",
       [](KeyboardRoute& f) {
         ASSERT_EQ(f.asked_.size(), 1u);
         EXPECT_EQ(f.asked_[0].title, "Choose your release");
       }},
      {"the About sheet's close mark",
       [](KeyboardRoute& f) {
         f.open_three();
         f.app().ui.sheet = SheetKind::About;
       },
       Place::of_sheet_button(SheetButton::Close), "Return",
       [](KeyboardRoute& f) { EXPECT_EQ(f.app().ui.sheet, SheetKind::None); }},
      {"the Crash sheet's Don't send",
       [](KeyboardRoute& f) {
         f.app().ui.focus.reset();
         f.app().ui.sheet = SheetKind::Crash;
       },
       Place::of_sheet_button(SheetButton::DontSend), " ",
       [](KeyboardRoute& f) {
         EXPECT_EQ(f.app().ui.sheet, SheetKind::None);
         // A single false in cleared_ means that one report was dealt with and not sent.
         EXPECT_EQ(f.cleared_, (std::vector<bool>{false})) << "declined";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new App for the row. The test runner also calls SetUp() before the body and TearDown()
    // after it, so both have to bear being repeated on the same fixture object.
    SetUp();
    // The checks count this row's dialogs and answers alone; with an older entry left in,
    // asked_.size() would be 2 where 1 is expected.
    asked_.clear();
    cleared_.clear();
    c.setup(*this);
    // Unlike the ASSERTs in the lambdas, this one ends the whole test. A key on a control that is
    // not shown presses nothing, so the row would say nothing about the control.
    ASSERT_TRUE(control_shown(app().ui, c.control)) << "the control is on the route";
    // Set directly and not reached with Tab, so a row does not depend on where its control comes
    // in the route.
    app().ui.focused_control = c.control;
    // Space arrives as a key and then as typed text: the text must reach no field.
    key(c.key, {}, std::string(c.key) == " " ? " " : "");
    c.check(*this);
    // The edit text is looked at only while a field has the focus; a row that ends without one
    // passes at the first operand.
    EXPECT_FALSE(app().ui.focus && app().ui.edit.text.find(' ') != std::string::npos) << "nothing typed";
    TearDown();
  }
}

TEST_F(KeyboardRoute, TheChipsUnderAField) {
  remember_names(app().memory, PastList::Artists, {"Bo Lane", "Ada Rey", "Cy Orr"});
  // The names went into the memory without the interface knowing, so the chips have to be worked
  // out again before Down can reach one.
  update_suggestions(app());  // the name prompt has the focus from the start
  // A copy, because ui.suggestions shrinks when a chip is forgotten below and offered[0] is still
  // needed after that.
  const std::vector<std::string> offered = app().ui.suggestions;
  ASSERT_EQ(offered.size(), 3u);
  key("Down");
  // On a chip both ui.focus and ui.focused_control are set, unlike at the stops of the Tab route,
  // where exactly one is. The field has to stay focused for typing to return to it.
  EXPECT_EQ(app().ui.focused_control, Place::of(K::Chip, 0));
  EXPECT_EQ(app().ui.focus, FieldId::FirstScreenName) << "the field keeps the focus";
  key("Left");
  EXPECT_EQ(app().ui.focused_control, Place::of(K::Chip, 0)) << "nothing before the first";
  // With three chips, the three presses from chip 0 go to 1, to 2, and stay at 2.
  key("Right");
  key("Right");
  key("Right");
  EXPECT_EQ(app().ui.focused_control, Place::of(K::Chip, 2)) << "nothing after the last";
  key("Escape");
  EXPECT_TRUE(app().ui.focused_control.is_none());
  EXPECT_EQ(app().ui.focus, FieldId::FirstScreenName) << "back in the field";

  key("Down");
  key("Right");
  // Chip 1 of three goes and the one after it moves into its place, so the ring, still at index 1,
  // is now on the last of two.
  key("Delete");
  EXPECT_EQ(app().ui.suggestions.size(), 2u) << "a removable name forgotten";
  EXPECT_EQ(app().ui.focused_control, Place::of(K::Chip, 1));
  key("Up");
  EXPECT_TRUE(app().ui.focused_control.is_none());

  key("Down");
  key("x", {}, "x");
  EXPECT_TRUE(app().ui.focused_control.is_none()) << "typing goes back to the field";
  EXPECT_EQ(app().ui.first_name, "x");
  // Takes the x out again, so that the next Down starts from an empty field.
  key("Backspace");

  key("Down");
  key(" ", {}, " ");
  // It was chip 1 that was forgotten, so the first chip still reads offered[0].
  EXPECT_EQ(app().ui.first_name, offered[0]) << "Space picks the chip, and types no space";
  EXPECT_TRUE(app().ui.focused_control.is_none());

  // A genre chip in the card: Enter picks it and leaves the field, as a click does.
  open_three();
  // TrackGenre is a field of the selected track's card, so the selection has to be made before the
  // focus.
  app().ui.selection = Selection::one(1);
  commit_focus(app(), FieldId::TrackGenre);
  // An ASSERT, because suggestions[1] on the next line would lie past the end of a shorter list.
  ASSERT_GE(app().ui.suggestions.size(), 2u);
  const std::string second = app().ui.suggestions[1];
  key("Down");
  key("Right");
  key("Delete");
  // Place{} is no control at all: the ring has left the chips, which is why Down and Right are
  // pressed again before Return.
  EXPECT_EQ(app().ui.focused_control, Place{}) << "store genres cannot be forgotten: the key goes to the field";
  key("Down");
  key("Right");
  key("Return");
  EXPECT_EQ(t(1).genre, second);
  EXPECT_FALSE(app().ui.focus.has_value());
  // Tab on a chip moves on as from its field.
  commit_focus(app(), FieldId::TrackGenre);
  // The ring goes to a chip while TrackGenre keeps the focus. Tab then counts from the field, so
  // the other chips are not stops on the way to More details.
  key("Down");
  key("Tab");
  EXPECT_EQ(app().ui.focused_control, Place::of(K::MoreDetails));
}

TEST(ListKeys, TheRowAKeyReaches) {
  const std::optional<std::size_t> none;
  struct Case {
    ListKey key;
    std::optional<std::size_t> at;
    std::size_t count;
    std::optional<std::size_t> to;
  };
  // A target stays between 0 and count - 1. With no row to start from, Down, Home and PageDown
  // take the first row and Up, End and PageUp the last; with no rows at all there is no target.
  const Case cases[] = {
      {ListKey::Down, none, 10, 0},     {ListKey::Up, none, 10, 9},      {ListKey::Home, none, 10, 0},
      {ListKey::End, none, 10, 9},      {ListKey::PageDown, none, 10, 0}, {ListKey::PageUp, none, 10, 9},
      {ListKey::Down, 3, 10, 4},        {ListKey::Down, 9, 10, 9},       {ListKey::Up, 0, 10, 0},
      {ListKey::Up, 3, 10, 2},          {ListKey::PageDown, 3, 10, 7},   {ListKey::PageDown, 7, 10, 9},
      {ListKey::PageUp, 7, 10, 3},      {ListKey::PageUp, 3, 10, 0},     {ListKey::PageUp, 4, 10, 0},
      {ListKey::Home, 6, 10, 0},        {ListKey::End, 2, 10, 9},        {ListKey::Down, none, 0, none},
      {ListKey::Down, 12, 10, 9},  // a row past the end counts as the last
  };
  for (const Case& c : cases) {
    // In a failure message -1 stands for no starting row.
    SCOPED_TRACE(::testing::Message() << int(c.key) << " from " << (c.at ? int(*c.at) : -1));
    // The 4 is the rows in a page: PageDown from 3 gives 7, and from 7 it would give 11 but stops
    // at 9. PageUp from 3 would go below zero, which an unsigned index cannot hold, and stops at
    // 0.
    EXPECT_EQ(list_key_target(c.key, c.at, c.count, 4), c.to);
  }
}

TEST_F(KeyboardRoute, TheListKeysSelectExtendAndScroll) {
  open_many(20);
  // Without a window the client area is 1280 × 800: five rows a page.
  key("PageDown");
  EXPECT_EQ(app().ui.selection, Selection::one(1));
  // The first PageDown had no row to start from and took track 1; this one moves a real page, 1 +
  // 5 = 6.
  key("PageDown");
  EXPECT_EQ(app().ui.selection, Selection::one(6));
  key("End");
  EXPECT_EQ(app().ui.selection, Selection::one(20));
  // Scrolled just far enough: the last row and its padding at the panel's foot (388 px), Add tracks below.
  EXPECT_EQ(app().ui.list_scroll, 26 + 20 * 64 + 26 - 388);
  // The sum above is 944: twenty rows of 64 px with 26 px over and under them, less the 388 px in
  // view. The limit lies further down because Add tracks comes after the last row.
  EXPECT_LT(app().ui.list_scroll, list_scroll_limit(app().ui, 800));
  key("PageUp");
  EXPECT_EQ(app().ui.selection, Selection::one(15));
  key("Home");
  EXPECT_EQ(app().ui.selection, Selection::one(1));
  EXPECT_EQ(app().ui.list_scroll, 0);

  // Home left track 1 alone selected. Shift steps move the far end of the selection while track 1
  // stays in, so Up takes back what Down added, one track at a time.
  key("Down", shift);
  EXPECT_EQ(app().ui.selection, Selection::many({1, 2}));
  key("Down", shift);
  EXPECT_EQ(app().ui.selection, Selection::many({1, 2, 3}));
  key("Up", shift);
  EXPECT_EQ(app().ui.selection, Selection::many({1, 2})) << "a step back takes the last one out";
  key("Up", shift);
  EXPECT_EQ(app().ui.selection, Selection::one(1));
  key("Up", shift);
  EXPECT_EQ(app().ui.selection, Selection::one(1)) << "nothing above the first";
  // Brings the selection back to {1, 2} with 2 added last; the plain Down counts from 2 and so
  // reaches 3.
  key("Down", shift);
  key("Down");
  EXPECT_EQ(app().ui.selection, Selection::one(3)) << "a plain step leaves one, after the last added";
  key("Escape");
  EXPECT_EQ(app().ui.selection, Selection::none());
  key("Down", shift);
  EXPECT_EQ(app().ui.selection, Selection::one(1)) << "Shift+Down from no selection selects the first";
}

TEST_F(KeyboardRoute, CtrlSIsTheSaveButtonWhateverItSays) {
  // Unsaved, typing in a field of several tracks: the field is committed first,
  // so the save writes what it holds; the "s" is typed nowhere.
  open_three();
  app().ui.selection = Selection::many({1, 3});
  commit_focus(app(), FieldId::ManyTracksGenre);
  // A letter is sent as a key and then as the text it typed, the way the window delivers it.
  for (char c : std::string("Pop")) key(std::string(1, c), {}, std::string(1, c));
  // The text goes along with the key on purpose: a field that still took it would leave the genre
  // at "Pops".
  key("s", ctrl, "s");
  EXPECT_FALSE(app().ui.focus.has_value());
  EXPECT_EQ(t(1).genre, "Pop");
  EXPECT_EQ(t(3).genre, "Pop");
  EXPECT_EQ(app().ui.save_run.kind, SaveRun::Run);
  ASSERT_FALSE(started_.empty()) << "the save worker started";

  // No release artist: the button says so and takes the keyboard there.
  open_three();
  app().ui.release->artist.clear();
  // No result has been delivered for the save above, so its run is put back by hand; the button
  // has to be in its resting state for the missing artist to be what it reports.
  app().ui.save_run = SaveRun::none();
  // The key name may be a capital, and the command is the same.
  key("S", ctrl);
  EXPECT_EQ(app().ui.selection, Selection::header());
  EXPECT_EQ(app().ui.focus, FieldId::ReleaseArtist);

  // On the drop zone there is nothing to save.
  app().ui.screen = Screen::Empty;
  app().ui.release.reset();
  app().ui.focus.reset();
  // Compared with a count taken here, since started_ still holds the worker of the first save.
  const std::size_t threads = started_.size();
  key("s", ctrl);
  EXPECT_EQ(started_.size(), threads);
}

TEST_F(KeyboardRoute, CtrlNIsNewRelease) {
  open_three();
  app().ui.selection = Selection::one(1);
  commit_focus(app(), FieldId::TrackTitle);
  // The title was focused but not altered, so the release closes at once without the question
  // about unsaved edits.
  key("n", ctrl, "n");
  EXPECT_EQ(app().ui.screen, Screen::Empty);
  EXPECT_FALSE(app().ui.release);
  key("N", ctrl);
  EXPECT_EQ(app().ui.screen, Screen::Empty) << "nothing to close";
}

TEST_F(KeyboardRoute, EscapeLeavesTheControlThenTheSelection) {
  open_three();
  app().ui.selection = Selection::one(2);
  app().ui.focused_control = Place::of(K::Explicit);
  key("Escape");
  EXPECT_TRUE(app().ui.focused_control.is_none());
  // One press undoes one thing: the ring goes first and the selection outlives it until the second
  // Escape.
  EXPECT_EQ(app().ui.selection, Selection::one(2));
  key("Escape");
  EXPECT_EQ(app().ui.selection, Selection::none());

  // On a sheet Escape is the sheet's, whichever button has the ring.
  app().ui.sheet = SheetKind::About;
  // If Escape let go of the ring first, as it does outside a sheet, the sheet would still be open
  // after this single press.
  app().ui.focused_control = Place::of_sheet_button(SheetButton::Licenses);
  key("Escape");
  EXPECT_EQ(app().ui.sheet, SheetKind::None);
}

TEST_F(KeyboardRoute, TheQuestionBeforeUnsavedEditsIsAnsweredFromTheKeyboard) {
  open_three();
  // Raised directly, with no edit made and no action waiting for the answer; what is tested is the
  // keys on the sheet.
  app().ui.sheet = SheetKind::SaveChanges;
  key("Tab");
  EXPECT_EQ(app().ui.focused_control, Place::of_sheet_button(SheetButton::Save));
  // One button lies between Save and Cancel, so the sheet has three stops and the fourth Tab is
  // back on the first.
  key("Tab");
  key("Tab");
  EXPECT_EQ(app().ui.focused_control, Place::of_sheet_button(SheetButton::Cancel));
  key("Tab");
  EXPECT_EQ(app().ui.focused_control, Place::of_sheet_button(SheetButton::Save)) << "wraps on the sheet";
  // Goes back from Save round to Cancel, so the Return below presses Cancel and the release stays
  // open.
  key("Tab", shift);
  key("s", ctrl);
  EXPECT_EQ(app().ui.save_run.kind, SaveRun::None) << "no command runs behind the question";
  key("Return");
  EXPECT_EQ(app().ui.sheet, SheetKind::None) << "Cancel pressed";
  EXPECT_TRUE(app().ui.release.has_value());
}

TEST_F(KeyboardRoute, ArrowsOnAControlWalkTheListAndAGoneControlIsLetGo) {
  open_three();
  app().ui.selection = Selection::one(1);
  app().ui.focused_control = Place::of(K::Explicit);
  // An arrow does nothing to a switch and passes on to the list. The ring stays because the card
  // of the newly selected track shows the same control.
  key("Down");
  EXPECT_EQ(app().ui.selection, Selection::one(2));
  EXPECT_EQ(app().ui.focused_control, Place::of(K::Explicit)) << "the next track's card has the switch too";
  key("Return");
  EXPECT_TRUE(t(2).explicit_);
  // Written straight into the state, which leaves the ring on a control that is no longer shown;
  // the next key has to notice that and let go of it.
  app().ui.selection = Selection::header();  // no switch on the header's card
  key("Return");
  EXPECT_FALSE(t(2).explicit_ && t(1).explicit_) << "a control that went is not pressed";
  EXPECT_TRUE(app().ui.focused_control.is_none());
}

TEST_F(KeyboardRoute, APointerPressTakesTheRingAway) {
  open_three();
  app().ui.focused_control = Place::of(K::SaveButton);
  // Built by hand because it is no key; it goes through on_window_event, as the window's other
  // events do.
  LoopEvent press;
  press.kind = LoopEvent::MouseButton;
  press.button = 1;
  press.pressed = true;
  press.x = press.y = 500;
  on_window_event(app(), loop_, press);
  EXPECT_TRUE(app().ui.focused_control.is_none());
}

}  // namespace
}  // namespace zavrin::testing
