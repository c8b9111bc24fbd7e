// The selection of tracks (clicks, Shift-clicks, keys) and the caret placed by the
// pointer (one press, a word on two, everything on three).
#include <gtest/gtest.h>

#include "app/fields.h"
#include "app/loop.h"
#include "app/selection.h"
#include "app/caret_hit.h"
#include "app/edit_key.h"
#include "shell_fixture.h"
#include "text/engine.h"

namespace zavrin::testing {
namespace {

class Selecting : public ShellTest {
 public:
  void open_three() {
    open_release(release_of({track(1, "/m/1.wav", "One"), track(2, "/m/2.wav", "Two"), track(3, "/m/3.wav", "Three")}));
  }
  Track& t(std::uint32_t id) { return *track_with_id(app(), id); }
  void keys(std::string_view k, Modifiers m = {}) {
    app().modifiers = m;
    selection_keys(app(), k);
  }
};

TEST_F(Selecting, ClicksSelectDeselectAndExtendInClickOrder) {
  open_three();
  select_track_click(app(), 2, false, false);
  EXPECT_EQ(app().ui.selection, Selection::one(2));
  EXPECT_FALSE(app().ui.focus.has_value()) << "a track with a title gets no focus";
  select_track_click(app(), 2, false, false);
  EXPECT_EQ(app().ui.selection, Selection::none()) << "a click on the selected track deselects it";
  EXPECT_FALSE(app().ui.selection_changed_at.has_value());

  select_track_click(app(), 3, false, false);
  select_track_click(app(), 1, true, false);
  EXPECT_EQ(app().ui.selection, Selection::many({3, 1})) << "in click order";
  select_track_click(app(), 2, true, false);
  EXPECT_EQ(app().ui.selection, Selection::many({3, 1, 2}));

  t(1).title_missing = true;
  // Taking 2 and 3 out of {3, 1, 2} has to end as Selection::one(1). The rule for a single track
  // then applies, and title_missing sends the focus to the title.
  select_track_click(app(), 2, true, false);
  select_track_click(app(), 3, true, false);
  EXPECT_EQ(app().ui.selection, Selection::one(1));
  EXPECT_EQ(app().ui.focus, FieldId::TrackTitle) << "the one left has no title";
  select_track_click(app(), 1, true, false);
  EXPECT_EQ(app().ui.selection, Selection::none());

  // The last flag marks a timed step: it focuses the title although track 2 has one, and repeating
  // it keeps the track selected.
  select_track_click(app(), 2, false, true);
  EXPECT_EQ(app().ui.focus, FieldId::TrackTitle) << "a timed step focuses the title";
  select_track_click(app(), 2, false, true);
  EXPECT_EQ(app().ui.selection, Selection::one(2)) << "and never deselects";
}

TEST_F(Selecting, AChangeCommitsTheFieldAgainstTheSelectionItEdited) {
  open_three();
  select_track_click(app(), 2, false, false);
  commit_focus(app(), FieldId::TrackWriters);
  edit_text(app(), " Ann ");
  app().ui.more_details = true;
  app().ui.card_scroll = 40;
  // The typed text has to be written while track 2 is still selected; if the selection moved
  // first, the name would land on track 3. The commit also trims it.
  set_selection(app(), Selection::one(3));
  EXPECT_EQ(t(2).writers, "Ann") << "committed on the track it was typed for";
  EXPECT_TRUE(app().ui.banner.has_value());
  EXPECT_EQ(t(3).writers, "");
  EXPECT_FALSE(app().ui.focus.has_value());
  EXPECT_FALSE(app().ui.more_details);
  EXPECT_EQ(app().ui.card_scroll, 0);
  ASSERT_TRUE(app().ui.selection_changed_at.has_value());

  // The test clock stands still unless moved by hand, so without this step a renewed stamp would
  // equal the old one and go unnoticed.
  advance_ms(100);
  const Instant before = *app().ui.selection_changed_at;
  app().ui.more_details = true;
  app().ui.card_scroll = 40;
  set_selection(app(), Selection::one(3));
  EXPECT_EQ(*app().ui.selection_changed_at, before) << "the same selection is no change";
  EXPECT_EQ(app().ui.card_scroll, 40);
  EXPECT_FALSE(app().ui.more_details) << "more details close in every case";
}

TEST_F(Selecting, KeysWalkTheTracksWhileNoFieldIsFocused) {
  open_three();
  keys("Down");
  EXPECT_EQ(app().ui.selection, Selection::one(1)) << "Down with nothing selected: the first track";
  keys("Up");
  EXPECT_EQ(app().ui.selection, Selection::one(1)) << "nothing above the first";
  keys("Down");
  keys("Down");
  EXPECT_EQ(app().ui.selection, Selection::one(3));
  keys("Down");
  EXPECT_EQ(app().ui.selection, Selection::one(3)) << "nothing below the last, and no deselecting";
  app().ui.selection = Selection::header();
  keys("Down");
  EXPECT_EQ(app().ui.selection, Selection::one(1)) << "from the header into the list";

  keys("a", Modifiers{false, true, false, false});
  EXPECT_EQ(app().ui.selection, Selection::many({1, 2, 3}));
  keys("Escape");
  EXPECT_EQ(app().ui.selection, Selection::none());
  keys("Up");
  EXPECT_EQ(app().ui.selection, Selection::one(3)) << "Up with nothing selected: the last track";
  keys("Escape");
  keys("a");
  EXPECT_EQ(app().ui.selection, Selection::none()) << "A without Control";

  open_release(release_of({track(7, "/m/7.wav")}));
  keys("A", Modifiers{false, true, false, false});
  EXPECT_EQ(app().ui.selection, Selection::none()) << "Ctrl+A needs two tracks";
}

// The caret from the pointer, measured as the field was drawn.
class PointerCaret : public ShellTest {
 public:
  // The base SetUp makes the App, so it has to run first. TrackTitle gets two hits, at 100 and at
  // 900, and the tests measure from the one at 100.
  void SetUp() override {
    ShellTest::SetUp();
    app().text_engine = init_text_engine();
    app().text_inputs.push_back(TextInputHit{200, 20, 0, FieldId::ReleaseTitle, 0});
    app().text_inputs.push_back(TextInputHit{100, 20, -0.3f, FieldId::TrackTitle, 0});
    app().text_inputs.push_back(TextInputHit{900, 40, 0, FieldId::TrackTitle, 0});
    open_release(release_of({track(1, "/m/1.wav", "O’Neil  and Co")}));
    app().ui.selection = Selection::one(1);
  }
  // Uses the size and spacing of the TrackTitle hit at 100 and reads the live edit text, so typing
  // changes the result. An offset past the end gives the end of the text.
  double x_at(std::size_t bytes) {
    return 100 + measure_text(app().text_engine, std::string_view(app().ui.edit.text).substr(0, bytes), 20, -0.3f, false);
  }
  void press(std::size_t bytes, std::uint8_t presses, bool shift = false) {
    app().modifiers.shift = shift;
    select_word_at(app(), FieldId::TrackTitle, x_at(bytes), presses);
  }
};

TEST_F(PointerCaret, CaretFromXPicksTheNearestBoundary) {
  commit_focus(app(), FieldId::TrackTitle);
  const std::string& text = app().ui.edit.text;
  EXPECT_EQ(caret_from_x(app(), FieldId::TrackTitle, -50), 0u);
  EXPECT_EQ(caret_from_x(app(), FieldId::TrackTitle, 5000), text.size());
  // The extra 0.4 is small next to a letter, so 4 stays nearest. Measured from the hit at 900, the
  // same x would lie left of the text and give 0.
  EXPECT_EQ(caret_from_x(app(), FieldId::TrackTitle, x_at(4) + 0.4), 4u) << "the first hit of the field counts";
  EXPECT_EQ(caret_from_x(app(), FieldId::TrackTitle, (x_at(0) + x_at(1)) / 2), 0u) << "a tie goes to the earlier one";
  // Inside the three-byte ’ the caret can only go before or after it.
  const double mid_quote = (x_at(1) + x_at(4)) / 2 + 0.1;
  // The quote fills bytes 1 to 3, so its edges are offsets 1 and 4. The added 0.1 tips the point
  // past the middle, towards 4.
  EXPECT_EQ(caret_from_x(app(), FieldId::TrackTitle, mid_quote), 4u);
  EXPECT_EQ(caret_from_x(app(), FieldId::TrackIsrc, 130), text.size()) << "a field not drawn puts the caret at the end";
}

// A right-to-left title reads from the right: a press left of it puts the caret at
// the end of the text, one right of it at the start, one on a letter beside it.
TEST_F(PointerCaret, ARightToLeftTitleTakesTheCaretWhereItIsDrawn) {
  commit_focus(app(), FieldId::TrackTitle);
  const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // שלום
  app().ui.edit = new_edit_field(hebrew);
  const double w = measure_text(app().text_engine, hebrew, 20, -0.3f, false);
  const double first = measure_text(app().text_engine, "\xD7\xA9", 20, -0.3f, false);  // ש
  EXPECT_EQ(caret_from_x(app(), FieldId::TrackTitle, 100 - 5), hebrew.size());
  EXPECT_EQ(caret_from_x(app(), FieldId::TrackTitle, 100 + w + 5), 0u);
  // The first letter is drawn at the right end and takes two bytes, so its left edge, at 100 + w -
  // first, is offset 2.
  EXPECT_EQ(caret_from_x(app(), FieldId::TrackTitle, 100 + w - first + 0.2), 2u) << "after the first letter";
}

TEST_F(PointerCaret, PressesPlaceTheCaretSelectAWordOrEverything) {
  const std::string text = "O’Neil  and Co";
  commit_focus(app(), FieldId::TrackTitle);
  // O’Neil covers offsets 0 to 8 because the quote takes three bytes, the two spaces follow at 8
  // and 9, "and" starts at 10 and the text ends at 16.
  press(5, 2);
  EXPECT_EQ(app().ui.edit.anchor, 0u);
  EXPECT_EQ(app().ui.edit.caret, 8u) << "O’Neil is one word";
  press(9, 2);
  EXPECT_EQ(app().ui.edit.anchor, app().ui.edit.caret) << "between two spaces nothing is selected";
  EXPECT_EQ(app().ui.edit.caret, 9u);
  press(12, 3);
  EXPECT_EQ(app().ui.edit.anchor, 0u);
  EXPECT_EQ(app().ui.edit.caret, text.size());
  press(4, 1);
  EXPECT_EQ(app().ui.edit.caret, 4u);
  EXPECT_EQ(app().ui.edit.anchor, 4u);
  press(12, 1, true);
  EXPECT_EQ(app().ui.edit.caret, 12u);
  EXPECT_EQ(app().ui.edit.anchor, 4u) << "Shift extends in a focused field";
  EXPECT_EQ(app().pressed_field, FieldId::TrackTitle);
  EXPECT_TRUE(app().ui.caret_shown);

  commit_focus(app(), std::nullopt);
  // An unfocused field has no caret to extend from, so both ends go to 4. x_at relies on edit.text
  // still holding the title after the focus is dropped.
  press(4, 1, true);
  EXPECT_EQ(app().ui.focus, FieldId::TrackTitle);
  EXPECT_EQ(app().ui.edit.anchor, 4u) << "Shift does not extend into a field that just got the focus";
}

TEST_F(PointerCaret, APressInsideTheFieldKeepsTheTypingRun) {
  commit_focus(app(), FieldId::TrackTitle);
  app().modifiers = {};
  edit_text(app(), "a");
  edit_text(app(), "b");
  // This press moves the caret but does not close the undo step, so one Ctrl+Z takes back a, b and
  // c together.
  press(1, 1);
  edit_text(app(), "c");
  app().modifiers.control = true;
  edit_key(app(), FieldId::TrackTitle, "z", "");
  EXPECT_EQ(app().ui.edit.text, "O’Neil  and Co") << "the characters around the click are one step";
}

TEST_F(PointerCaret, DraggingWithTheButtonHeldMovesTheCaretAndKeepsTheAnchor) {
  auto move_to = [&](double x) {
    LoopEvent e;
    e.kind = LoopEvent::CursorMoved;
    e.x = x;
    e.y = 10;
    // A fresh LoopState for each move means the drag has to be remembered in the App, not in the
    // loop.
    LoopState loop;
    on_window_event(app(), loop, e);
  };
  commit_focus(app(), FieldId::TrackTitle);
  press(4, 1);
  move_to(x_at(12) + 1);
  EXPECT_EQ(app().ui.edit.anchor, 4u);
  EXPECT_EQ(app().ui.edit.caret, 12u);
  move_to(50);
  EXPECT_EQ(app().ui.edit.caret, 0u) << "left of the text";
  app().pressed_field.reset();  // the button went up
  move_to(x_at(8));
  EXPECT_EQ(app().ui.edit.caret, 0u);
  press(4, 1);
  // The focus change swaps the edit text for TrackFeat's empty value; the press belonged to the
  // title, so the move must leave this field alone.
  commit_focus(app(), FieldId::TrackFeat);  // the field lost the focus meanwhile
  move_to(x_at(8));
  EXPECT_EQ(app().ui.edit.text, "");
  EXPECT_EQ(app().ui.edit.caret, 0u);
}

}  // namespace
}  // namespace zavrin::testing
