// Text fields, title fields, chips, buttons and the small display models.
#include <gtest/gtest.h>

#include "widgets/regions.h"
#include "widgets/text_input.h"
#include "widgets/title_input.h"
#include "widgets/chips.h"
#include "widgets/button.h"
#include "widgets/placeholder_strip.h"
#include "widgets/field_row.h"
#include "widgets/save_label.h"
#include "ui/palette.h"
#include "support/view_fixture.h"

namespace zavrin {
namespace {

using test::fills_of;
using test::glyph_runs;
using test::make_view;

// Draws single widgets into an empty frame and checks the commands, hit regions and text records
// they leave there. Text widths are never written as numbers: they come from the same text engine
// that draws, so the expectations follow whatever fonts it has. For text fields the edit state in
// the view decides the outcome: without focus the passed value is shown, shortened to fit, and
// with focus the edited text is shown, clipped and scrolled to the caret. The last tests need no
// frame and check plain values and labels.
constexpr FieldId kYear = FieldId::ReleaseYear;
const std::string kEllipsis = "\xE2\x80\xA6";

// A one-line field between x0 and x1 with its box from y 100 to 120. It returns a copy, so a test
// can change single settings, such as digits or letter spacing, before drawing.
TextInputStyle style(double x0, double x1, bool right = false) {
  TextInputStyle s;
  s.x0 = x0;
  s.x1 = x1;
  s.y = 100;
  s.size = 16;
  s.box_height = 20;
  s.right_aligned = right;
  s.text_color = palette::text;
  s.placeholder_color = palette::faint;
  s.caret_width = 1;
  return s;
}

// The room is 90 - 10 = 80 px. The recorded x must belong to the shortened text, so the
// right-aligned case subtracts the width of what is shown, not of the full value.
TEST(Widgets, UnfocusedFieldShortensAndRecordsWhereTheTextStarts) {
  auto view = make_view();
  view->ui.focus.reset();
  TextEngine& te = view->text_engine;
  const std::string value = "A value far too long for a field only eighty pixels wide";
  for (bool right : {false, true}) {
    SCOPED_TRACE(right);
    ViewFrame frame;
    // Bound before anything is drawn; the commands appear through this reference once the draw
    // call has filled the frame.
    const Scene& scene = frame.scene;
    Color caret = palette::text;
    draw_text_input(te, frame, view->ui, kYear, value, "Add year", style(10, 90, right), caret);
    const std::string shown = truncate_text(te, value, 16, 0, false, 80);
    ASSERT_NE(shown, value);
    EXPECT_EQ(shown.substr(shown.size() - kEllipsis.size()), kEllipsis);
    ASSERT_EQ(frame.text_inputs.size(), 1u);
    const TextInputHit hit = frame.text_inputs[0];
    const double w = text_layout(te, shown, 16, 0, false)->width;
    EXPECT_LE(w, 80);
    EXPECT_DOUBLE_EQ(hit.x, right ? 90 - w : 10);
    EXPECT_EQ(hit.field, kYear);
    EXPECT_FLOAT_EQ(hit.size, 16);
    auto runs = glyph_runs(scene);
    ASSERT_FALSE(runs.empty());
    EXPECT_DOUBLE_EQ(runs[0]->transform.e, hit.x);
    // Equal counts mean that the scene holds glyph runs and nothing else.
    EXPECT_EQ(scene.commands.size(), runs.size()) << "no clip, caret or selection when unfocused";
  }
}

TEST(Widgets, EmptyRightAlignedFieldEndsItsPlaceholderAtX1) {
  auto view = make_view();
  view->ui.focus.reset();
  TextEngine& te = view->text_engine;
  ViewFrame frame;
  const Scene& scene = frame.scene;
  Color caret = palette::text;
  draw_text_input(te, frame, view->ui, kYear, "", "Add year", style(10, 200, true), caret);
  const double pw = text_layout(te, "Add year", 16, 0, false)->width;
  ASSERT_EQ(frame.text_inputs.size(), 1u);
  // The record describes the empty text, not the placeholder: with zero width it starts at the
  // right edge, 200, while the placeholder is drawn to the left of that.
  EXPECT_DOUBLE_EQ(frame.text_inputs[0].x, 200);
  auto runs = glyph_runs(scene);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_DOUBLE_EQ(runs[0]->transform.e, 200 - pw);
  EXPECT_TRUE(test::same_color(runs[0]->color, palette::faint));
}

// A view whose year field has the focus, with the frame it draws into. The scene member refers to
// this object's own frame, so frame must be declared first, and a moved Focused would still point
// into the old object; where one is returned from a function it is held by pointer.
struct Focused {
  std::unique_ptr<test::ViewState> view = make_view();
  ViewFrame frame;
  Scene& scene = frame.scene;
  Color caret = palette::text;
  // Both positions are byte offsets into the UTF-8 text. Equal offsets mean a bare caret,
  // different ones a selection in either direction.
  Focused(std::string text, uint64_t caret_at, uint64_t anchor_at) {
    view->ui.focus = FieldId::ReleaseYear;
    view->ui.edit.text = std::move(text);
    view->ui.edit.caret = caret_at;
    view->ui.edit.anchor = anchor_at;
  }
  // Drawing appends to the frame, so the tests draw once per object and read text_inputs.at(0).
  // The default value is a decoy that must not show while the field has the focus.
  void draw(const TextInputStyle& s, std::string_view value = "ignored value") {
    draw_text_input(view->text_engine, frame, view->ui, kYear, value, "Add year", s, caret);
  }
  // Measures without letter spacing or tabular digits, so it matches only fields drawn with the
  // plain style.
  double width(std::string_view t) { return text_layout(view->text_engine, t, 16, 0, false)->width; }
  // The last Fill before the PopLayer: the caret.
  const SceneCommand::Fill* caret_fill() const {
    // Searching from the back skips selection rectangles, which are drawn before the caret. A
    // transparent caret is found too, since it is still a fill.
    for (auto it = scene.commands.rbegin(); it != scene.commands.rend(); ++it)
      if (auto* f = it->get<SceneCommand::Fill>()) return f;
    return nullptr;
  }
};

TEST(Widgets, FocusedFieldShowsTheEditedTextNotTheValue) {
  Focused f("2024", 4, 4);
  f.draw(style(10, 200));
  size_t glyphs = 0;
  // Summed over the runs because one text may be split into several. Four glyphs fit "2024"; the
  // decoy value has thirteen characters.
  for (auto* run : glyph_runs(f.scene)) glyphs += run->glyphs.size();
  EXPECT_EQ(glyphs, 4u);
  EXPECT_TRUE(f.scene.commands.front().is<SceneCommand::PushLayer>());
  EXPECT_TRUE(f.scene.commands.back().is<SceneCommand::PopLayer>());
  const Rect clip = path_bounds(f.scene.commands.front().get<SceneCommand::PushLayer>()->clip);
  // The clip is the room 10..200 by 100..120, widened by 2 on the left, 3 on the right and 6 above
  // and below. The extra on the right keeps a 1-px caret standing at x1 visible.
  EXPECT_EQ(clip, (Rect{8, 94, 203, 126}));
}

TEST(Widgets, FocusedWideTextScrollsWithTheCaret) {
  const std::string text = "A focused text that is much wider than its room";
  {
    Focused f(text, text.size(), text.size());
    f.draw(style(10, 110));
    const double full = f.width(text);
    ASSERT_GT(full, 100);
    // The text start moves left of x0 by as much as the text is too wide: a 300-px text in this
    // 100-px room would start at 110 - 300 = -190.
    EXPECT_NEAR(f.frame.text_inputs.at(0).x + full, 110, 1e-6) << "its end touches x1";
    const Rect caret = path_bounds(f.caret_fill()->path);
    EXPECT_NEAR(caret.x0, 110, 1e-6);
  }
  {
    // With the caret at offset 0 there is nothing to scroll for, although the text is just as
    // wide.
    Focused f(text, 0, 0);
    f.draw(style(10, 110));
    EXPECT_DOUBLE_EQ(f.frame.text_inputs.at(0).x, 10) << "back to its start";
  }
  {
    // Right-aligned and wide: shows its end while the caret is there.
    Focused f(text, text.size(), text.size());
    // Alignment makes no difference once the text overflows: the result is the same as for the
    // left-aligned field.
    f.draw(style(10, 110, true));
    EXPECT_NEAR(f.frame.text_inputs.at(0).x + f.width(text), 110, 1e-6);
  }
}

// The shell turns a press into a caret position with the recorded hit: its x plus
// the width of the text up to a boundary must be where the caret is drawn there.
TEST(Widgets, RecordedHitPredictsTheDrawnCaretAtEveryBoundary) {
  const std::string text = "Caf\xC3\xA9 \xE2\x80\x94 1234 a rather long value here";
  for (bool right : {false, true})
    for (bool tabular : {false, true}) {
      SCOPED_TRACE(std::to_string(right) + std::to_string(tabular));
      for (std::size_t k = 0; k <= text.size(); ++k) {
        // Skips UTF-8 continuation bytes, which have the top bits 10. The é occupies bytes 3 and
        // 4, so offsets 3 and 5 are tried and 4 is not. The size check comes first because the end
        // of the text is a boundary too.
        if (k < text.size() && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) continue;
        // A fresh object per offset keeps earlier draws out of the frame and starts without any
        // scroll left over.
        Focused f(text, k, k);
        TextInputStyle s = style(10, 130, right);
        s.tabular = tabular;
        // A spacing other than zero makes the prediction drift further with each character if the
        // record doesn't carry it.
        s.letter_spacing = -0.6f;
        f.draw(s);
        const TextInputHit hit = f.frame.text_inputs.at(0);
        EXPECT_EQ(hit.tabular, tabular ? 1 : 0);
        // Measures the prefix with the record's own size, spacing and digit style, as a reader of
        // the record would have to, not with those of the style.
        const double predicted =
            hit.x + text_layout(f.view->text_engine, text.substr(0, k), hit.size, hit.letter_spacing, hit.tabular)->width;
        EXPECT_NEAR(path_bounds(f.caret_fill()->path).x0, predicted, 1e-9) << k;
        // The caret never leaves the room.
        EXPECT_GE(predicted, 10 - 1e-9);
        EXPECT_LE(predicted, 130 + 1e-9);
      }
    }
}

TEST(Widgets, EmptyFocusedRightAlignedFieldPutsTheCaretAtTheRightEdge) {
  Focused f("", 0, 0);
  f.draw(style(10, 110, true));
  const Rect caret = path_bounds(f.caret_fill()->path);
  // With no text the caret would start at x1; it is pulled in by its own width of 1 and covers 109
  // to 110. The recorded text start stays at 110.
  EXPECT_DOUBLE_EQ(caret.x0, 110 - 1);
  EXPECT_DOUBLE_EQ(caret.x1, 110);
  EXPECT_EQ(f.frame.text_inputs.at(0).x, 110);
}

TEST(Widgets, SelectionSpansTheBoxAndHidesTheCaret) {
  // The caret stands before the anchor, a backward selection. It still runs from the lower offset
  // to the higher: bytes 1 to 4, the letters "bcd".
  Focused f("abcdef", 1, 4);
  f.draw(style(10, 200));
  auto sel = fills_of(f.scene, palette::selection);
  ASSERT_EQ(sel.size(), 1u);
  const Rect r = path_bounds(sel[0]->path);
  EXPECT_DOUBLE_EQ(r.y0, 100);
  EXPECT_DOUBLE_EQ(r.y1, 120);
  EXPECT_NEAR(r.x0, 10 + f.width("a"), 1e-6);
  EXPECT_NEAR(r.x1, 10 + f.width("abcd"), 1e-6);
  // The caret is still drawn, only with alpha 0, so the command list has the same shape as without
  // a selection.
  EXPECT_EQ(f.caret_fill()->color.a, 0.0f);
  EXPECT_EQ(f.caret.a, 0.0f) << "the caller's caret colour is changed too";
}

// Hiding the caret may change its alpha but not the number of commands or its place.
TEST(Widgets, CaretBlinkKeepsTheSameCommands) {
  Focused on("abc", 2, 2), off("abc", 2, 2);
  off.view->ui.caret_shown = false;
  on.draw(style(10, 200));
  off.draw(style(10, 200));
  ASSERT_EQ(on.scene.commands.size(), off.scene.commands.size());
  EXPECT_EQ(on.caret_fill()->color.a, 1.0f);
  EXPECT_EQ(off.caret_fill()->color.a, 0.0f);
  EXPECT_EQ(path_bounds(on.caret_fill()->path), path_bounds(off.caret_fill()->path));
}

TEST(Widgets, CaretInsideACharacterIsMeasuredAtItsStart) {
  // "é" is two bytes; an offset of 1 is not a boundary and must not split it.
  Focused f("\xC3\xA9x", 1, 1);
  f.draw(style(10, 200));
  EXPECT_NEAR(path_bounds(f.caret_fill()->path).x0, 10, 1e-6);
  // An offset past the end counts as the end: 99 in a two-byte text puts the caret after "ab".
  Focused beyond("ab", 99, 99);
  beyond.draw(style(10, 200));
  EXPECT_NEAR(path_bounds(beyond.caret_fill()->path).x0, 10 + beyond.width("ab"), 1e-6);
}

// A right-to-left field: the caret follows the reordered line (after typing the
// whole text it stands at its left end, beside the last word), a selection across a
// change of direction draws one rectangle per stretch, and a wide right-to-left text
// scrolls to keep the caret in the room.
TEST(Widgets, RightToLeftFieldPutsCaretAndSelectionWhereTheLineShowsThem) {
  const std::string text =
      "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D "
      "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";  // שלום עולם مرحبا
  auto focused = [&](std::string t, std::size_t caret, std::size_t anchor) {
    auto f = std::make_unique<Focused>(std::move(t), caret, anchor);
    // The fonts are exchanged after construction and before drawing, so that drawing and f->width
    // measure with the same set.
    install_fonts(f->view->text_engine, FontCollection::with_system_fonts());
    return f;
  };
  {
    auto f = focused(text, text.size(), text.size());
    f->draw(style(10, 300));
    // The text must fit the 290-px room; otherwise scrolling would shift it and the exact edges
    // below wouldn't hold.
    ASSERT_LT(f->width(text), 290);
    EXPECT_NEAR(path_bounds(f->caret_fill()->path).x0, 10, 1e-6) << "the end of the text is its left end";
  }
  {
    auto f = focused(text, 0, 0);
    f->draw(style(10, 300));
    EXPECT_NEAR(path_bounds(f->caret_fill()->path).x0, 10 + f->width(text), 1e-6) << "its start is its right end";
  }
  {
    // "abc שלום": selecting "c שׁ" covers the c and the space on the left and the
    // Hebrew word's first letter at the far right.
    const std::string mixed = "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    // Offsets in bytes: "c" is 2, the space 3, and the first Hebrew letter takes 4 and 5, so the
    // selection 2 to 6 ends right after it.
    auto f = focused(mixed, 2, 6);
    f->draw(style(10, 300));
    auto sel = fills_of(f->scene, palette::selection);
    ASSERT_EQ(sel.size(), 2u);
    const Rect left = path_bounds(sel[0]->path), right = path_bounds(sel[1]->path);
    EXPECT_NEAR(left.x0, 10 + f->width("ab"), 1e-6);
    EXPECT_NEAR(left.x1, 10 + f->width("abc "), 0.5);
    EXPECT_NEAR(right.x1, 10 + f->width(mixed), 1e-6);
    // The gap between the rectangles holds the word's other three letters, which come later in the
    // text but stand further left on the line.
    EXPECT_LT(left.x1, right.x0);
    EXPECT_DOUBLE_EQ(left.y0, 100);
    EXPECT_DOUBLE_EQ(right.y1, 120);
  }
  {
    // Wider than the room, the caret at the end (the far left): the text scrolls so
    // that the caret stays inside, at x0.
    std::string wide;
    // Four copies, each followed by a space, make the text wider than the 100-px room, which the
    // assertion below confirms.
    for (int i = 0; i < 4; ++i) wide += text + " ";
    auto f = focused(wide, wide.size(), wide.size());
    f->draw(style(10, 110));
    ASSERT_GT(f->width(wide), 100);
    const double caret = path_bounds(f->caret_fill()->path).x0;
    EXPECT_GE(caret, 10 - 1e-6);
    EXPECT_LE(caret, 110 + 1e-6);
  }
}

TEST(Widgets, TitleFieldColoursHoverClipAndCaretRecord) {
  auto view = make_view();
  TextEngine& te = view->text_engine;
  const FieldId title = FieldId::TrackTitle;
  view->ui.focus.reset();
  view->ui.hovered = Place::of_field(title);
  const Rect box{100, 50, 600, 122};
  struct Case {
    std::optional<Color> box_color;
    // Hover changes the default box to the hot colour, but a box colour passed in is kept as
    // given, and the text then takes the colour meant for it.
    Color want_box, want_text;
  } cases[] = {{std::nullopt, palette::control_hot, palette::text},
               {hex_color(0x4477AA), hex_color(0x4477AA), palette::on_name}};
  for (const Case& c : cases) {
    ViewFrame frame;
    const Scene& scene = frame.scene;
    const auto& regions = frame.regions;
    draw_title_input(te, frame, view->ui, title, "Song", "Add title", box, c.box_color, Rect{0, 80, 1000, 1000});
    auto* first = scene.commands.front().get<SceneCommand::Fill>();
    ASSERT_TRUE(first);
    EXPECT_TRUE(test::same_color(first->color, c.want_box));
    auto runs = glyph_runs(scene);
    ASSERT_FALSE(runs.empty());
    EXPECT_TRUE(test::same_color(runs[0]->color, c.want_text));
    // The text starts 28 px inside the box: 100 + 28.
    EXPECT_DOUBLE_EQ(runs[0]->transform.e, 128);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].place, Place::of_field(title));
    // The clip starts at y 80, so the part of the box from 50 to 80 takes no presses.
    EXPECT_DOUBLE_EQ(regions[0].y0, 80) << "cut to the clip";
    EXPECT_DOUBLE_EQ(regions[0].y1, 122);
    EXPECT_EQ(frame.caret.shown, 0);
  }
  view->ui.focus = FieldId::TrackTitle;
  ViewFrame frame;
  draw_title_input(te, frame, view->ui, title, "Song", "Add title", box, std::nullopt, Rect{0, 0, 1e4, 1e4});
  EXPECT_EQ(frame.caret.shown, 1);
  // The caret record spans the full height of the box, not that of the text line.
  EXPECT_EQ(frame.caret.top, 50);
  EXPECT_EQ(frame.caret.bottom, 122);
  // A clip that misses the box leaves an empty region, never an inverted one.
  const Rect cut = clip_region(box, Rect{0, 500, 50, 600});
  EXPECT_GE(cut.x1, cut.x0);
  EXPECT_GE(cut.y1, cut.y0);
}

TEST(Widgets, ChipsWrapAndRecordRemoveMarks) {
  auto view = make_view();
  TextEngine& te = view->text_engine;
  view->ui.suggestions = {"Alpha", "Beta Longer Name", "Cy"};
  // A removable chip is its text plus 44 px; the row gap and the gap between chips are both 8.
  const double w0 = text_layout(te, "Alpha", 16, 0, false)->width + 44;
  const double w1 = text_layout(te, "Beta Longer Name", 16, 0, false)->width + 44;
  const double w2 = text_layout(te, "Cy", 16, 0, false)->width + 44;
  // Room for the first chip only; the second and third fit on the next line.
  const double width = w0 + 8 + w1 - 1;
  ASSERT_GE(width, w1 + 8 + w2);
  ViewFrame frame;
  const Scene& scene = frame.scene;
  const auto& regions = frame.regions;
  const double h = draw_chips(te, frame, view->ui, 20, 300, width, true, Rect{-1e6, -1e6, 1e6, 1e6});
  // Two rows of 36 with a gap of 8 give 36 + 8 + 36 = 80, and the second row starts at 300 + 44 =
  // 344.
  EXPECT_DOUBLE_EQ(h, 80);
  // A chip's own region comes right before its remove mark's, so chip i is at 2i and its mark at
  // 2i + 1.
  ASSERT_EQ(regions.size(), 6u);
  EXPECT_EQ(regions[0].place, Place::of(PlaceKind::Chip, 0));
  EXPECT_EQ(regions[1].place, Place::of(PlaceKind::ChipX, 0));
  EXPECT_DOUBLE_EQ(regions[1].x0, 20 + w0 - 30);
  EXPECT_DOUBLE_EQ(regions[2].y0, 344);
  EXPECT_DOUBLE_EQ(regions[2].x0, 20);
  EXPECT_DOUBLE_EQ(regions[4].x0, 20 + w1 + 8);
  EXPECT_EQ(test::count_of(scene, 1), 0u) << "no remove mark without hover";
  // The remove mark lies over the chip for the hit test.
  EXPECT_EQ(hit_test(regions, 20 + w0 - 5, 310), Place::of(PlaceKind::ChipX, 0));
  EXPECT_EQ(hit_test(regions, 25, 310), Place::of(PlaceKind::Chip, 0));

  view->ui.hovered = Place::of(PlaceKind::ChipX, 1);
  ViewFrame hovered_frame;
  const Scene& hovered = hovered_frame.scene;
  draw_chips(te, hovered_frame, view->ui, 20, 300, width, true, Rect{-1e6, -1e6, 1e6, 1e6});
  // Must hold before the search below, whose result is dereferenced without comparing it with the
  // end.
  ASSERT_EQ(test::count_of(hovered, 1), 1u);
  auto strokes = std::find_if(hovered.commands.begin(), hovered.commands.end(),
                              [](auto& c) { return c.template is<SceneCommand::Stroke>(); });
  EXPECT_TRUE(test::same_color(strokes->template get<SceneCommand::Stroke>()->color, palette::text));
  EXPECT_EQ(fills_of(hovered, palette::control_hot).size(), 1u);

  // Not removable: narrower chips, no ChipX regions, text 14 px in.
  ViewFrame plain;
  draw_chips(te, plain, view->ui, 20, 300, 2000, false, Rect{-1e6, -1e6, 1e6, 1e6});
  ASSERT_EQ(plain.regions.size(), 3u);
  // Without the mark the padding falls from 44 to 28, 14 on either side, so the text starts at 20
  // + 14 = 34.
  EXPECT_NEAR(plain.regions[0].x1 - plain.regions[0].x0, w0 - 16, 1e-9);
  EXPECT_DOUBLE_EQ(glyph_runs(plain.scene)[0]->transform.e, 34);

  view->ui.suggestions.clear();
  ViewFrame none;
  // No suggestions give height 0, not the height of one empty row, so nothing below is pushed
  // down.
  EXPECT_EQ(draw_chips(te, none, view->ui, 0, 0, 100, true, Rect{}), 0);
  EXPECT_TRUE(none.regions.empty());
}

TEST(Widgets, ButtonsAndTheJoinStrip) {
  auto view = make_view();
  TextEngine& te = view->text_engine;
  for (bool enabled : {true, false}) {
    Scene scene;
    // The corners come swapped on both axes and must be put in order before filling and centring.
    // The label is centred on (16 + 544) / 2 = 280.
    draw_button(te, scene, Rect{544, 98, 16, 50}, "Continue", enabled);  // given inverted
    auto* fill = scene.commands.at(0).get<SceneCommand::Fill>();
    EXPECT_TRUE(test::same_color(fill->color, enabled ? palette::text : palette::control));
    EXPECT_EQ(path_bounds(fill->path), (Rect{16, 50, 544, 98}));
    auto runs = glyph_runs(scene);
    EXPECT_TRUE(test::same_color(runs.at(0)->color, enabled ? palette::background : palette::faint));
    const double w = text_layout(te, "Continue", 20, 0, false)->width;
    EXPECT_NEAR(runs[0]->transform.e, 280 - w / 2, 1e-9);
  }
  Scene strip;
  draw_placeholder_strip(strip, 100, 200);
  const Color dot = hex_color(0xE6E2DA, 0.1804f);
  auto dots = fills_of(strip, dot);
  ASSERT_EQ(dots.size(), 40u);
  // Measured from the strip's x of 100, the dots reach from 84 to 476.
  EXPECT_NEAR(path_bounds(dots.front()->path).x0, 184, 1e-6);
  EXPECT_NEAR(path_bounds(dots.back()->path).x1, 576, 1e-6);  // last centre x + 475
  EXPECT_EQ(fills_of(strip, palette::background).size(), 2u);
}

TEST(Widgets, FieldRowShowsMixedOrTheFallback) {
  Track a, b;
  a.writers = "Ann, Bo";
  b.writers = "Ann";
  // The list holds pointers, so the later changes to a and b show up in the next field_row call.
  std::vector<const Track*> both{&a, &b};
  FieldRow mixed = field_row(both, "Writers", FieldId::ManyTracksWriters, Role::Writers, "unused");
  // When the tracks differ, the value is left empty and only the placeholder says so; the fallback
  // isn't used.
  EXPECT_EQ(mixed.value, "");
  EXPECT_EQ(mixed.placeholder, "Mixed");
  b.writers = "Ann, Bo";
  FieldRow same = field_row(both, "Writers", FieldId::ManyTracksWriters, Role::Writers, "unused");
  EXPECT_EQ(same.value, "Ann, Bo");
  EXPECT_EQ(same.placeholder, "Add writers");
  a.genre = b.genre = "";
  // The literal is split because a hex escape takes in as many hex digits as follow, and the b and
  // e of "ber" would be read as part of it.
  FieldRow fallback = field_row(both, "\xC3\x9C" "ber Genre", FieldId::ManyTracksGenre, Role::Genre, "Pop");
  // The tracks agree on an empty genre, and an empty shared value gives way to the fallback.
  EXPECT_EQ(fallback.value, "Pop");
  EXPECT_EQ(fallback.placeholder, "Add \xC3\xBC" "ber genre");  // full lower-casing
  EXPECT_EQ(fallback.field, FieldId::ManyTracksGenre);
  // An empty track list behaves like an empty shared value and doesn't count as mixed.
  EXPECT_EQ(field_row({}, "Artist", FieldId::ManyTracksArtist, Role::Artist, "Me").value, "Me");
}

// The first number of a status is the count in "Fix" and "Save again"; the other two are progress
// and total while saving. Labels without a number ignore them.
TEST(Widgets, SaveButtonLabels) {
  struct Case {
    ReleaseStatus status;
    const char* want;
  } cases[] = {
      {{ReleaseStatus::FixesPending, 3, 0, 0}, "Fix 3"},
      {{ReleaseStatus::MissingArtist, 0, 0, 0}, "Add the artist"},
      {{ReleaseStatus::MissingTitle, 0, 0, 0}, "Add the missing title"},
      {{ReleaseStatus::Saving, 0, 2, 11}, "Saving 2 of 11"},
      {{ReleaseStatus::SaveAgain, 18446744073709551615ull, 0, 0}, "Save 18446744073709551615 again"},
      {{ReleaseStatus::Saved, 0, 0, 0}, "Saved"},
      {{ReleaseStatus::Unsaved, 0, 0, 0}, "Save"},
  };
  // The row with 2^64 - 1 fails if the count passes through a signed or narrower type on its way
  // into the label.
  for (const Case& c : cases) EXPECT_EQ(save_button_label(c.status), c.want);
}

}  // namespace
}  // namespace zavrin
