// Editing inside one field: caret moves by character and by word (punctuation and
// non-Latin text), deleting, the selection, undo runs, the clipboard chords, paste
// of multi-line text, and the capitals of the ISRC field.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/fields.h"
#include "app/edit_key.h"
#include "edit/field_ops.h"
#include "platform/clipboard.h"
#include "util/utf8.h"

namespace zavrin {
namespace {

// Checks how single key presses change an EditField, without an app or a window around it.
// field_of builds a field with a given caret and anchor, press sends one key through apply_key
// with a clipboard held in a variable, and the tests compare the field and the returned
// KeyOutcome. Caret and anchor are byte offsets into UTF-8 text, and the text between them is the
// selection, empty when they are equal. Typed characters are gathered into one undo step until
// something else, such as a caret move, ends the run.
EditField field_of(std::string text, std::uint64_t caret, std::optional<std::uint64_t> anchor = std::nullopt) {
  EditField f = new_edit_field(std::move(text));
  f.caret = caret;
  f.anchor = anchor.value_or(caret);
  return f;
}

struct Mods {
  bool shift = false;
  bool ctrl = false;
};

// The clipboard the keys see: a test's own text, none unless a test puts one there.
std::optional<std::string> clip;
// The functions read and write the variable above, which all tests in this file share. A test that
// fills it empties it again at its end, so that no later paste finds old text.
const Clipboard test_clipboard{[] { return clip; }, [](std::string_view s) { clip = std::string(s); }};

// Without the last argument the press carries no text, so a key named "a" types nothing by itself.
KeyOutcome press(EditField& f, std::string_view key, Mods m = {}, std::string_view text = {}) {
  return apply_key(f, KeyPress{key, text, m.shift, m.ctrl}, test_clipboard);
}

// Typing as the window delivers it: the key press carries no text; the text comes
// on its own afterwards.
void type(EditField& f, std::string_view s) {
  // utf8::next moves i past one whole character, and the slice from start to i is sent as one
  // press. "é" is therefore one press of two bytes, not two presses.
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    utf8::next(s, i);
    const std::string_view c = s.substr(start, i - start);
    EXPECT_FALSE(press(f, c).handled) << "a key press without text typed something";
    EXPECT_TRUE(press(f, c, {}, c).handled);
  }
}

// The values are filled in by position: shift first, then ctrl.
constexpr Mods shift{true, false};
constexpr Mods ctrl{false, true};
constexpr Mods ctrl_shift{true, true};

struct MoveCase {
  const char* name;
  const char* text;
  std::uint64_t caret, anchor;
  const char* key;
  Mods mods;
  std::uint64_t want_caret, want_anchor;
};

TEST(EditKey, CaretMovesByCharacterAndWord) {
  // Offsets count bytes. In "rock’n’roll" each ’ takes three, so the word ends at 4 + 3 + 1 + 3 +
  // 4 = 15; in "Анна Боб" the second word starts at 8 + 1 = 9. Ctrl+Left stops at the start of a
  // word and Ctrl+Right at its end, so "Anna, Bob" has its stops at 6 and 0 going left but at 4
  // and 9 going right.
  const MoveCase cases[] = {
      {"left collapses a selection to its start", "Hello", 4, 1, "Left", {}, 1, 1},
      {"right collapses a selection to its end", "Hello", 1, 4, "Right", {}, 4, 4},
      {"shift+left keeps the anchor", "Hello", 3, 3, "Left", shift, 2, 3},
      {"left steps over a two-byte character", "aé", 3, 3, "Left", {}, 1, 1},
      {"right steps over an emoji", "a😀b", 1, 1, "Right", {}, 5, 5},
      {"left at the start stays", "ab", 0, 0, "Left", {}, 0, 0},
      {"ctrl+left skips comma and space, then the word", "Anna, Bob", 9, 9, "Left", ctrl, 6, 6},
      {"ctrl+left from a word start", "Anna, Bob", 6, 6, "Left", ctrl, 0, 0},
      {"ctrl+right ends at the word end", "Anna, Bob", 0, 0, "Right", ctrl, 4, 4},
      {"ctrl+right over punctuation to the next word end", "Anna, Bob", 4, 4, "Right", ctrl, 9, 9},
      {"ctrl+shift+left selects the word", "Anna, Bob", 9, 9, "Left", ctrl_shift, 6, 9},
      {"’ is inside a word", "rock’n’roll", 0, 0, "Right", ctrl, 15, 15},
      {"cyrillic words", "Анна Боб", 15, 15, "Left", ctrl, 9, 9},
      {"CJK words separated by an ideographic space", "東京　大阪", 15, 15, "Left", ctrl, 9, 9},
      {"digits are word characters", "Track 12-b", 10, 10, "Left", ctrl, 9, 9},
      {"a dash separates words", "Track 12-b", 9, 9, "Left", ctrl, 6, 6},
      {"home", "Hello", 3, 3, "Home", {}, 0, 0},
      {"up goes home", "Hello", 3, 3, "Up", {}, 0, 0},
      {"end", "Hello", 1, 1, "End", {}, 5, 5},
      {"down goes to the end", "Hello", 1, 1, "Down", {}, 5, 5},
      {"shift+home selects to the start", "Hello", 3, 3, "Home", shift, 0, 3},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditField f = field_of(c.text, c.caret, c.anchor);
    // Set by hand as if characters had just been typed, so that the check for its end below can
    // fail.
    f.typing = true;
    const KeyOutcome out = press(f, c.key, c.mods);
    EXPECT_TRUE(out.handled);
    EXPECT_FALSE(out.changed);
    EXPECT_EQ(f.caret, c.want_caret);
    EXPECT_EQ(f.anchor, c.want_anchor);
    EXPECT_FALSE(f.typing) << "a caret move ends the typing run";
    EXPECT_EQ(f.text, c.text);
  }
}

struct DeleteCase {
  const char* name;
  const char* text;
  std::uint64_t caret, anchor;
  const char* key;
  Mods mods;
  const char* want_text;
  // Also the anchor expected afterwards, since no selection remains after a deletion.
  std::uint64_t want_caret;
};

TEST(EditKey, DeletingByCharacterWordAndSelection) {
  // A selection is deleted from its lower to its upper end, whichever of them is the caret: caret
  // 9 and anchor 6 in "Hello you" remove "you" and leave the caret at 6. With a selection, Ctrl
  // does not widen the deletion to a word.
  const DeleteCase cases[] = {
      {"ctrl+backspace deletes the last name", "Anna, Bob", 9, 9, "Backspace", ctrl, "Anna, ", 6},
      {"ctrl+backspace takes all of rock’n’roll", "rock’n’roll", 15, 15, "Backspace", ctrl, "", 0},
      {"ctrl+backspace takes comma, space and the word", "Anna, ", 6, 6, "Backspace", ctrl, "", 0},
      {"ctrl+delete takes the separators and the next word", "Anna, Bob", 4, 4, "Delete", ctrl, "Anna", 4},
      {"backspace deletes a whole two-byte character", "aé", 3, 3, "Backspace", {}, "a", 1},
      {"delete deletes a whole emoji", "a😀b", 1, 1, "Delete", {}, "ab", 1},
      {"backspace with a selection deletes it", "Hello", 1, 4, "Backspace", {}, "Ho", 1},
      {"ctrl+backspace with a selection deletes only it", "Hello you", 7, 9, "Backspace", ctrl, "Hello y", 7},
      {"delete with a selection deletes only it", "Hello you", 9, 6, "Delete", ctrl, "Hello ", 6},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditField f = field_of(c.text, c.caret, c.anchor);
    const KeyOutcome out = press(f, c.key, c.mods);
    EXPECT_TRUE(out.handled);
    EXPECT_TRUE(out.changed);
    EXPECT_EQ(f.text, c.want_text);
    EXPECT_EQ(f.caret, c.want_caret);
    EXPECT_EQ(f.anchor, c.want_caret);
    // Has to stop the test when it fails, because the next line reads the first undo step, which
    // holds the text from before the deletion.
    ASSERT_EQ(f.undo.size(), 1u);
    EXPECT_EQ(f.undo[0].text, c.text);
  }
}

TEST(EditKey, DeletingNothingAtEitherEndIsHandledAndRecordsNothing) {
  EditField start = field_of("ab", 0);
  EXPECT_TRUE(press(start, "Backspace").handled);
  EditField end = field_of("ab", 2);
  EXPECT_TRUE(press(end, "Delete", ctrl).handled);
  // An undo step for a deletion that removed nothing would make a later Ctrl+Z appear to do
  // nothing.
  for (const EditField* f : {&start, &end}) {
    EXPECT_EQ(f->text, "ab");
    EXPECT_TRUE(f->undo.empty());
  }
}

TEST(EditKey, TypedCharactersFormOneUndoStepUntilTheCaretMovesByKey) {
  EditField f = new_edit_field("Song");
  type(f, "abc");
  EXPECT_EQ(f.text, "Songabc");
  press(f, "z", ctrl);
  EXPECT_EQ(f.text, "Song") << "three typed characters are one step";
  EXPECT_EQ(f.caret, 4u);

  EditField g = new_edit_field("");
  type(g, "ab");
  // The caret goes from 2 to 1, so "c" lands between the letters. The move also ends the run,
  // which is why two undos are needed to get back to the empty text.
  press(g, "Left");
  type(g, "c");
  EXPECT_EQ(g.text, "acb");
  press(g, "z", ctrl);
  EXPECT_EQ(g.text, "ab") << "the character after the caret move is a step of its own";
  press(g, "z", ctrl);
  EXPECT_EQ(g.text, "");
}

TEST(EditKey, APasteAfterTypingIsItsOwnStep) {
  clip = "Bob";
  EditField f = new_edit_field("");
  type(f, "Ann ");
  // The paste records "Ann " as its own undo step and does not join the run of typing before it.
  EXPECT_TRUE(press(f, "v", ctrl).changed);
  EXPECT_EQ(f.text, "Ann Bob");
  press(f, "z", ctrl);
  EXPECT_EQ(f.text, "Ann ");
  press(f, "z", ctrl);
  EXPECT_EQ(f.text, "");
  // Undo has to end the typing run too. If "x" were counted as part of the old run, no step would
  // be recorded for it and the next Ctrl+Z could not remove it.
  type(f, "x");
  press(f, "z", ctrl);
  EXPECT_EQ(f.text, "") << "characters typed after an undo start a new step";
  clip = std::nullopt;
}

TEST(EditKey, UndoKeepsAHundredStepsAndRedoEndsWithANewChange) {
  EditField f = new_edit_field("");
  // Each round's step keeps the text from before its character: "", "a", "aa" and so on. The 101st
  // step pushes out the first, the empty text, so a hundred undos lead back to "a" and no further.
  for (int i = 0; i < 101; ++i) {
    type(f, "a");
    press(f, "Left");  // every character a step of its own
  }
  EXPECT_EQ(f.undo.size(), undo_limit);
  int undone = 0;
  while (press(f, "z", ctrl).changed) ++undone;
  EXPECT_EQ(undone, 100);
  EXPECT_EQ(f.text, "a") << "the oldest step is the one dropped";

  EXPECT_TRUE(press(f, "z", ctrl_shift).changed) << "ctrl+shift+z redoes";
  EXPECT_TRUE(press(f, "y", ctrl).changed) << "ctrl+y redoes";
  // Two redos from "a" add one character each.
  EXPECT_EQ(f.text, "aaa");
  type(f, "b");
  // The redo steps led on from a text that has now changed, so applying one would throw away the
  // "b" just typed.
  EXPECT_TRUE(f.redo.empty());
  const KeyOutcome y = press(f, "y", ctrl);
  EXPECT_TRUE(y.handled);
  EXPECT_FALSE(y.changed) << "nothing left to redo after a new change";
}

TEST(EditKey, UndoRestoresTheSelectionItHadAndRedoComesBack) {
  // The selection is "ell", with the caret at its lower end. Undo has to bring back which end is
  // the caret, not just which characters were selected.
  EditField f = field_of("Hello", 1, 4);
  type(f, "X");
  EXPECT_EQ(f.text, "HXo");
  press(f, "z", ctrl);
  EXPECT_EQ(f.text, "Hello");
  EXPECT_EQ(f.caret, 1u);
  EXPECT_EQ(f.anchor, 4u);
  press(f, "y", ctrl);
  EXPECT_EQ(f.text, "HXo");
  // Right after the "X", where the caret stood when the typing was done.
  EXPECT_EQ(f.caret, 2u);
}

TEST(EditKey, ControlChordsAreMatchedOnTheKeyAndInsertNothing) {
  struct Case {
    const char* key;
    bool handled;
  } cases[] = {{"q", false}, {"1", false}, {"é", false}, {"a", true}, {"A", true}, {"c", true}, {"Space", false}, {" ", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EditField f = field_of("Hi", 1);
    // The key is passed as text as well, so a chord that wrongly inserted its text would show up
    // in the field. "a" and "A" both select all, so the case of the key does not matter.
    const KeyOutcome out = press(f, c.key, ctrl, c.key);
    EXPECT_EQ(out.handled, c.handled);
    EXPECT_FALSE(out.changed);
    EXPECT_EQ(f.text, "Hi");
  }
  EditField f = field_of("Hi", 1);
  press(f, "a", ctrl);
  // Select all puts the anchor at the start and the caret at the end.
  EXPECT_EQ(f.anchor, 0u);
  EXPECT_EQ(f.caret, 2u);
}

TEST(EditKey, CopyCutAndPaste) {
  clip = std::nullopt;

  EditField f = field_of("Anna Berg", 5, 9);
  press(f, "c", ctrl);
  EXPECT_EQ(clip, "Berg");
  EXPECT_EQ(f.text, "Anna Berg");
  // The copy left the selection in place, so the cut works on the same "Berg".
  press(f, "x", ctrl);
  EXPECT_EQ(f.text, "Anna ");
  // The one step is the cut; copying changes nothing and records nothing.
  EXPECT_EQ(f.undo.size(), 1u);

  clip = std::nullopt;
  EditField empty_sel = field_of("Ann", 3);
  EXPECT_TRUE(press(empty_sel, "x", ctrl).handled);
  EXPECT_FALSE(clip.has_value()) << "cut without a selection copies nothing";

  // Pasted text is cleaned before it goes in between "X" and "Y". A carriage return and a line
  // feed become a space each, so CR LF gives two. The literals are split after \x01 and \xff
  // because a "b" directly behind them would be read as another hex digit.
  struct Case {
    const char* name;
    std::optional<std::string> clipboard;
    const char* want;
    std::size_t steps;
  } pastes[] = {
      {"CR LF gives two spaces, a tab one", std::string("a\r\nb\tc"), "Xa  b cY", 1},
      {"other control characters are dropped", std::string("a\x01" "b\x7f" "c\xc2\x85"), "XabcY", 1},
      {"invalid UTF-8 becomes U+FFFD", std::string("a\xff" "b"), "Xa\xEF\xBF\xBD" "bY", 1},
      {"a paste of nothing but controls is still a step", std::string("\x02"), "XY", 1},
      {"no text on the clipboard changes nothing", std::nullopt, "XY", 0},
  };
  for (const Case& c : pastes) {
    SCOPED_TRACE(c.name);
    clip = c.clipboard;
    EditField g = field_of("XY", 1);
    const KeyOutcome out = press(g, "v", ctrl);
    EXPECT_TRUE(out.handled);
    EXPECT_EQ(g.text, c.want);
    // The steps follow whether the clipboard held text, not whether the field changed: a lone
    // control character leaves "XY" as it was but counts as a step, an empty clipboard does not.
    EXPECT_EQ(g.undo.size(), c.steps);
    // A replacement character takes three bytes where the invalid one took one, so the caret has
    // to advance by the length of the cleaned text.
    EXPECT_TRUE(utf8::is_boundary(g.text, g.caret));
  }

  clip = "Bob";
  EditField sel = field_of("Ann Lee", 4, 7);
  press(sel, "v", ctrl);
  EXPECT_EQ(sel.text, "Ann Bob") << "a paste replaces the selection";
  EXPECT_EQ(sel.caret, 7u);
  clip = std::nullopt;
}

TEST(EditKey, TextWithAControlCharacterIsNotHandled) {
  EditField f = field_of("ab", 1);
  // Text that comes with a key is refused whole when it contains a control character, unlike a
  // paste, which drops or replaces such characters and keeps the rest.
  EXPECT_FALSE(press(f, "Other", {}, "x\ty").handled);
  EXPECT_FALSE(press(f, "F5").handled);
  EXPECT_EQ(f.text, "ab");
  EXPECT_TRUE(f.undo.empty());
}

TEST(EditKey, EnterTabAndEscapeLeaveTheTextAlone) {
  struct Case {
    const char* key;
    Mods mods;
    FocusMove move;
  } cases[] = {{"Return", {}, FocusMove::Enter},       {"Keypad Enter", {}, FocusMove::Enter},
               {"Tab", {}, FocusMove::TabForward},     {"Tab", shift, FocusMove::TabBackward},
               {"Escape", {}, FocusMove::Escape}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EditField f = field_of("ab", 1);
    const KeyOutcome out = press(f, c.key, c.mods);
    EXPECT_TRUE(out.handled);
    // The field only reports where the focus should go. Moving it is up to the caller, so the key
    // counts as handled although the text stays the same.
    EXPECT_EQ(out.move, c.move);
    EXPECT_EQ(f.text, "ab");
  }
}

TEST(EditKey, UpperCasingKeepsCaretAndAnchorOnTheSameCharacters) {
  // "ß" grows to "SS", "ı" shrinks to "I", "ﬀ" grows to "FF".
  EditField f = field_of("aıbß", 4, 3);  // caret after "b", anchor after "ı"
  // "aıbß" has its caret at byte 4. In "AIBSS" the "ı" has lost a byte, so the same place is byte
  // 3; an unchanged 4 would fall between the two letters that "ß" became.
  upper_case_field(f);
  EXPECT_EQ(f.text, "AIBSS");
  EXPECT_EQ(f.caret, 3u);
  EXPECT_EQ(f.anchor, 2u);

  // Any text, any caret and anchor: afterwards both lie on boundaries inside it.
  const char* pieces[] = {"a", "ß", "ı", "ﬀ", "é", "😀", "ǰ", "ŉ", "1", "-"};
  // A fixed seed gives the same texts in each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 500; ++round) {
    std::string text;
    // From 0 to 7 pieces, so the empty text is tried as well.
    const int n = static_cast<int>(rng() % 8);
    for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
    // Starts with 0, so even the empty text has one place for the caret. The loop adds the end of
    // each character, the last being the end of the text.
    std::vector<std::size_t> bounds{0};
    for (std::size_t i = 0; i < text.size();) {
      utf8::next(text, i);
      bounds.push_back(i);
    }
    EditField g = field_of(text, bounds[rng() % bounds.size()], bounds[rng() % bounds.size()]);
    upper_case_field(g);
    // ASSERT ends the test at the first bad text instead of reporting up to 500 of them, and keeps
    // the boundary checks from being given an offset past the end.
    ASSERT_EQ(g.text, utf8::upper(text));
    ASSERT_LE(g.caret, g.text.size()) << text;
    ASSERT_LE(g.anchor, g.text.size()) << text;
    ASSERT_TRUE(utf8::is_boundary(g.text, g.caret)) << text;
    ASSERT_TRUE(utf8::is_boundary(g.text, g.anchor)) << text;
  }
}

}  // namespace
}  // namespace zavrin
