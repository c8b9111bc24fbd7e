// The accessible tree of each screen as the view draws it, and readers' requests
// carried out on the App as clicks and edits.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "access/ids.h"
#include "access/tree.h"
#include "app/access.h"
#include "app/frame.h"
#include "support/editor_fixture.h"

namespace zavrin {
namespace {

using test::ViewState;

// Turns screen states into accessible trees and checks them as text, then sends readers' requests
// to an App and checks its state. A view fixture is put into one state, draws a frame, and the
// labels recorded by that frame go with the UI state into build_access_tree. The outline helpers
// flatten the tree to lines which the screen cases compare, and the words here are the roles'
// names in those lines. The request tests first keep a frame on the App, then address places in it
// by their access ids.
std::string role_word(AccessRole r) {
  switch (r) {
    case AccessRole::Frame: return "frame";
    case AccessRole::PushButton: return "button";
    case AccessRole::ToggleButton: return "toggle";
    case AccessRole::Entry: return "entry";
    case AccessRole::Label: return "label";
    case AccessRole::Image: return "image";
    case AccessRole::List: return "list";
    case AccessRole::ListItem: return "item";
    case AccessRole::Panel: return "panel";
    case AccessRole::Notification: return "notification";
    case AccessRole::Alert: return "alert";
    case AccessRole::Dialog: return "dialog";
    case AccessRole::Menu: return "menu";
    case AccessRole::MenuItem: return "menuitem";
  }
  // Reached by a role without a case above; the question mark then stands in the outline, where it
  // matches none of the expected role words.
  return "?";
}

// The tree as lines "role name[=text]", one level indented by two spaces.
void outline(const AccessNode& n, int depth, std::vector<std::string>& out) {
  // The indent is part of the compared text, so a node at the wrong depth fails its case. A button
  // inside a dialog is at depth 2 and starts with four spaces.
  std::string line(static_cast<std::size_t>(depth) * 2, ' ');
  line += role_word(n.role) + " " + n.name;
  // Entries get the equals sign even when their text is empty, so an empty field reads differently
  // from a label of the same name.
  if (n.role == AccessRole::Entry) line += "=" + n.text;
  out.push_back(line);
  // Parents come before their children and siblings keep their order, which makes the order of
  // lines the reading order.
  for (const AccessNode& c : n.children) outline(c, depth + 1, out);
}

std::vector<std::string> outline_of(ViewState& view) {
  const ViewFrame frame = view.frame();
  // The labels must come from a frame of this same state, since the tree is built from both
  // together.
  const AccessNode tree = build_access_tree(AccessInput{view.ui, frame.labels, 1280, 800, 1, true});
  std::vector<std::string> out;
  outline(tree, 0, out);
  return out;
}

// The state is made by a function, so each case builds its own view when its turn comes and cannot
// change another's.
struct ScreenCase {
  const char* name;
  std::function<std::unique_ptr<ViewState>()> make;
  std::vector<std::string> expected;  // lines that must be in the outline, in this order
};

std::unique_ptr<ViewState> first_screen() {
  auto v = test::make_view();
  v->ui.edit.text = "Mi";
  // Equal caret and anchor mean that nothing is selected; 2 is the end of "Mi".
  v->ui.edit.caret = v->ui.edit.anchor = 2;
  v->ui.suggestions = {"Mira Lune"};
  return v;
}

std::unique_ptr<ViewState> empty_screen() {
  auto v = test::make_view();
  v->ui.screen = Screen::Empty;
  v->ui.focus.reset();
  return v;
}

std::unique_ptr<ViewState> one_track() {
  auto v = test::editor_view();
  // Index 8 is the ninth track, the one with a guest artist. Its list row joins title and guest as
  // "Track 9 (feat. Ada Rey)", while the card is expected to hold them in two entries.
  v->ui.selection = Selection::one(v->ui.release->tracks[8].id);
  return v;
}

std::unique_ptr<ViewState> many_tracks() {
  auto v = test::editor_view();
  auto& t = v->ui.release->tracks;
  t[0].writers = "Ann";
  t[1].writers = "Bo";
  // The two tracks share their artist but not their writers, so one card shows both outcomes: the
  // common value "Mira Lune" and the word "Mixed".
  v->ui.selection = Selection::many({t[0].id, t[1].id});
  return v;
}

std::unique_ptr<ViewState> with_overlays() {
  auto v = test::editor_view();
  v->ui.toast = Toast{"Fixed 4 things", v->now, true};
  v->ui.menu_open = true;
  return v;
}

std::unique_ptr<ViewState> with_banner() {
  // The banner sits over a selection of one track, yet its button is expected to offer all 20: the
  // number is that of the release's tracks, not of the selected ones.
  auto v = one_track();
  v->ui.banner = Banner{"Genre", "Hip-Hop", v->now, Role::Genre};
  return v;
}

std::unique_ptr<ViewState> with_sheet(SheetKind kind) {
  auto v = test::make_view();
  v->ui.sheet = kind;
  return v;
}

TEST(AccessScreens, EachScreenReadsInOrder) {
  // Expected lines are a selection, not the whole outline: other lines may stand between them, as
  // rows 2 and 4 do between the editor's rows 1, 3 and 5. A line that should be absent is not
  // noticed here.
  const ScreenCase cases[] = {
      {"the first screen",
       first_screen,
       {"frame Zavrin", "  button Menu", "  button Minimize", "  button Maximize", "  button Close",
        "  entry Who\u2019s releasing?=Mi", "  button Use Mira Lune", "  button Continue"}},
      {"the drop zone", empty_screen, {"frame Zavrin", "  button Menu", "  button Choose files"}},
      {"the editor with nothing selected",
       [] { return test::editor_view(); },
       {"  button New release", "  panel Release", "    image Cover", "    label Night Transit", "    label Mira Lune",
        "    label 2024", "  list Tracks", "    item 1. Track 1, 3:00", "    item 3. Track 3, 3:02, not saved",
        "    item 5. Track 5, 3:04, explicit", "    item 7. Track 7, 3:06, fix pending",
        "    item 9. Track 9 (feat. Ada Rey), 3:08", "    item 20. Track 20, 3:19", "  button Add tracks"}},
      {"one track's card",
       one_track,
       {"  list Tracks", "  entry Give it a title=Track 9", "  entry Artist=Mira Lune", "  entry Guest artist=Ada Rey",
        "  entry Genre=Electronic", "  button More details"}},
      {"several tracks' card", many_tracks, {"  entry Artist=Mira Lune", "  entry Writers=Mixed"}},
      {"a toast and the menu",
       with_overlays,
       {"  notification Fixed 4 things", "    button Undo", "  menu Menu", "    menuitem New Release",
        "    menuitem About Zavrin"}},
      {"the banner", with_banner, {"  notification Genre", "    button Use on all 20 tracks", "    button Close"}},
      {"the About sheet",
       [] { return with_sheet(SheetKind::About); },
       {"  dialog Zavrin", "    button Close", "    button Support", "    button Licenses"}},
      {"the unsaved changes' question",
       [] {
         // This sheet needs the editor's release, because its question names the title, so the
         // plain view of with_sheet will not do.
         auto v = test::editor_view();
         v->ui.sheet = SheetKind::SaveChanges;
         return v;
       },
       {"  dialog Save the changes to Night Transit?", "    button Save", "    button Don\u2019t save",
        "    button Cancel"}},
      {"the crash sheet",
       [] { return with_sheet(SheetKind::Crash); },
       {"  alert Zavrin quit unexpectedly.", "    button Send report", "    button Don\u2019t send"}},
  };
  for (const ScreenCase& c : cases) {
    auto view = c.make();
    const std::vector<std::string> lines = outline_of(*view);
    std::size_t at = 0;
    for (const std::string& want : c.expected) {
      const auto found = std::find(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end(), want);
      // Stops the whole test at the first line not found, so the step below never moves past the
      // end of the outline; later cases are not run then.
      ASSERT_NE(found, lines.end()) << c.name << ": no line \"" << want << "\" (in order) in\n"
                                    << ::testing::PrintToString(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(at, lines.size())), lines.end()));
      // The next search begins after the line just found. With "frame Zavrin" found at 0, "button
      // Menu" is looked for from 1 on, so a line that comes too early does not count and one line
      // cannot serve two expectations.
      at = static_cast<std::size_t>(found - lines.begin()) + 1;
    }
  }
}

TEST(AccessScreens, EveryRowIsToldAlsoScrolledOutOfSightAndKeepsItsId) {
  auto view = test::editor_view();
  const ViewFrame top = view->frame();
  // Far enough to move the first row out of the list's visible part, which the height checks at
  // the end rely on.
  view->ui.list_scroll = 400;
  const ViewFrame scrolled = view->frame();
  const AccessNode a = build_access_tree(AccessInput{view->ui, top.labels, 1280, 800, 1, true});
  const AccessNode b = build_access_tree(AccessInput{view->ui, scrolled.labels, 1280, 800, 1, true});
  auto list_of = [](const AccessNode& frame) {
    for (const AccessNode& c : frame.children)
      if (c.role == AccessRole::List) return c;
    // Without a list an empty node comes back, and the size checks below report it as 0 children
    // instead of 20.
    return AccessNode{};
  };
  const AccessNode la = list_of(a), lb = list_of(b);
  ASSERT_EQ(la.children.size(), 20u);
  ASSERT_EQ(lb.children.size(), 20u);
  for (std::size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(la.children[i].id, lb.children[i].id);
    // The id is made from the track's own id, not from its row's position or box, which is why
    // scrolling leaves it alone.
    EXPECT_EQ(la.children[i].id, access_id(Place::of(PlaceKind::Track, 0, view->ui.release->tracks[i].id)));
  }
  // Shows that the first row had a box before scrolling, so the zero below is the effect of the
  // scroll.
  EXPECT_GT(la.children[0].height, 0);
  EXPECT_EQ(lb.children[0].height, 0);  // scrolled away: no box, still an item
}

TEST(AccessScreens, TheViewsFrameIsTheSameWithTheLabelsRecorded) {
  // The labels are records beside the drawing: two frames of one state draw alike
  // and record alike.
  auto view = one_track();
  const ViewFrame a = view->frame();
  const ViewFrame b = view->frame();
  // Must stop the test when it fails, as the loop indexes both lists by the length of the first.
  ASSERT_EQ(a.labels.size(), b.labels.size());
  for (std::size_t i = 0; i < a.labels.size(); ++i) {
    EXPECT_EQ(a.labels[i].place, b.labels[i].place);
    EXPECT_EQ(a.labels[i].name, b.labels[i].name);
  }
  // The drawings are compared by their number of commands, the labels above by place and name.
  EXPECT_EQ(a.scene.commands.size(), b.scene.commands.size());
}

// Readers' requests on a headless App whose last frame is kept as render_frame keeps it.
class AccessRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    app.ui = init_ui_state();
    app.text_engine = init_text_engine();
  }
  // Call this before ask, and again after a change that the next request should see drawn. The
  // labels are stored here by hand in addition to what keep_frame keeps.
  void frame() {
    const ViewFrame f = build_view(app.ui, frame_input(app), app.text_engine);
    keep_frame(app, f);
    app.access_labels = f.labels;
  }
  // The place becomes an access id, as a reader would send it, so the lookup from id back to place
  // is tested too. Requests without a text range leave start and end at 0.
  ChromeAction ask(AccessRequest::Kind kind, Place place, std::string text = {}, std::uint64_t start = 0,
                   std::uint64_t end = 0) {
    return run_access_request(app, AccessRequest{kind, access_id(place), std::move(text), start, end});
  }
  App app;
};

TEST_F(AccessRequests, TextPutInTheNameFieldThenContinueLikeAClick) {
  frame();
  ask(AccessRequest::SetText, Place::of(PlaceKind::FirstScreenName), "Mira Lune");
  EXPECT_EQ(app.ui.edit.text, "Mira Lune");
  // Offset 4 lies between "Mira" and the space. Only a start is given, as an insertion has no
  // range.
  ask(AccessRequest::InsertText, Place::of(PlaceKind::FirstScreenName), "X", 4);
  EXPECT_EQ(app.ui.edit.text, "MiraX Lune");
  // The end is exclusive: 4 to 5 takes out just the "X" inserted above.
  ask(AccessRequest::DeleteText, Place::of(PlaceKind::FirstScreenName), {}, 4, 5);
  EXPECT_EQ(app.ui.edit.text, "Mira Lune");
  // The start of the range becomes the anchor and its end the caret, so "Mira" is selected with
  // the caret after it.
  ask(AccessRequest::SetTextSelection, Place::of(PlaceKind::FirstScreenName), {}, 0, 4);
  EXPECT_EQ(app.ui.edit.anchor, 0u);
  EXPECT_EQ(app.ui.edit.caret, 4u);
  frame();
  ask(AccessRequest::Activate, Place::of(PlaceKind::Continue));
  EXPECT_EQ(app.ui.screen, Screen::Empty);
}

TEST_F(AccessRequests, CaptionButtonsComeBackAsChromeActionsAndUnknownIdsDoNothing) {
  frame();
  // Window actions are returned to the caller instead of showing in the App's state. The caption
  // indexes 1, 2 and 3 stand for minimize, maximize and close.
  EXPECT_EQ(ask(AccessRequest::Activate, Place::of(PlaceKind::Caption, 1)), ChromeAction::Minimize);
  EXPECT_EQ(ask(AccessRequest::Activate, Place::of(PlaceKind::Caption, 2)), ChromeAction::Maximize);
  EXPECT_EQ(ask(AccessRequest::Activate, Place::of(PlaceKind::Caption, 3)), ChromeAction::Close);
  EXPECT_EQ(run_access_request(app, AccessRequest{AccessRequest::Activate, frame_access_id, {}, 0, 0}),
            ChromeAction::None);
  EXPECT_EQ(app.ui.screen, Screen::First);
}

TEST(AccessScreens, OnlyASheetWithACloseMarkOffersClose) {
  for (const SheetKind kind : {SheetKind::About, SheetKind::SaveChanges}) {
    auto view = test::editor_view();
    view->ui.sheet = kind;
    const ViewFrame frame = view->frame();
    const AccessNode tree = build_access_tree(AccessInput{view->ui, frame.labels, 1280, 800, 1, true});
    // Points into the tree of this round, which outlives its use below; it stays null if no dialog
    // is among the frame's direct children.
    const AccessNode* sheet = nullptr;
    for (const AccessNode& c : tree.children)
      if (c.role == AccessRole::Dialog) sheet = &c;
    ASSERT_NE(sheet, nullptr);
    // The save question has to be answered by one of its buttons, so its node carries an empty
    // action.
    EXPECT_EQ(sheet->action, kind == SheetKind::About ? "Close" : "");
    EXPECT_TRUE(sheet->states & access_state::Focused);  // the sheet holds the keys
  }
}

TEST_F(AccessRequests, TheAboutSheetsActionIsItsCloseMark) {
  app.ui.sheet = SheetKind::About;
  frame();
  // The sheet is addressed through its backdrop's place, not through the Close button inside it.
  ask(AccessRequest::Activate, Place::of_sheet_button(SheetButton::Backdrop));
  EXPECT_EQ(app.ui.sheet, SheetKind::None);
}

TEST_F(AccessRequests, FocusGoesToAFieldAndNowhereElse) {
  app.ui.screen = Screen::Release;
  app.ui.release = test::editor_release(64);
  app.ui.selection = Selection::one(app.ui.release->tracks[0].id);
  // Focus must start empty, or the check after the refused request would prove nothing.
  app.ui.focus.reset();
  frame();
  ask(AccessRequest::Focus, Place::of(PlaceKind::Continue));
  EXPECT_FALSE(app.ui.focus.has_value());
  ask(AccessRequest::Focus, Place::of_field(FieldId::TrackArtist));
  EXPECT_EQ(app.ui.focus, FieldId::TrackArtist);
  // A field focused by a reader gets its caret at the end of its text, ready for typing on.
  EXPECT_EQ(app.ui.edit.caret, app.ui.edit.text.size());
}

}  // namespace
}  // namespace zavrin
