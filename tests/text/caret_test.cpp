// Carets and selections in right-to-left and mixed-direction lines. The oracle is
// the drawn line itself: the glyphs draw_text pushes, sorted by x, give the edges
// of the characters from left to right (every text here draws one glyph per
// character), and each case says, from the bidirectional rules worked out by hand,
// at which of those edges the caret of every logical offset stands, and which
// stretches a selection covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "render/scene.h"
#include "text/caret.h"
#include "text/engine.h"
#include "util/utf8.h"

namespace zavrin {
namespace {

constexpr float kSize = 20;

// The edges of the drawn characters, left to right: e0 = 0 … eN = the width.
std::vector<double> drawn_edges(TextEngine& te, const std::string& text) {
  Scene scene;
  LayoutRef layout = draw_text(te, scene, text, 0, 0, kSize, 0, false, Color{});
  std::vector<double> xs;
  for (auto& c : scene.commands)
    if (auto* g = c.get<SceneCommand::Glyphs>())
      for (auto& glyph : g->glyphs) xs.push_back(glyph.x + g->transform.e);
  std::sort(xs.begin(), xs.end());
  xs.push_back(layout->width);
  return xs;
}

// The glyph ids a line draws, ordered by where they stand from left to right.
std::vector<uint32_t> glyph_ids_left_to_right(TextEngine& te, const std::string& text) {
  Scene scene;
  draw_text(te, scene, text, 0, 0, kSize, 0, false, Color{});
  std::vector<std::pair<double, uint32_t>> glyphs;
  for (auto& c : scene.commands)
    if (auto* g = c.get<SceneCommand::Glyphs>())
      for (auto& glyph : g->glyphs) glyphs.push_back({glyph.x, glyph.id});
  std::sort(glyphs.begin(), glyphs.end());
  std::vector<uint32_t> ids;
  for (auto& [x, id] : glyphs) ids.push_back(id);
  return ids;
}

struct Selected {
  std::size_t from, to;                          // in characters
  std::vector<std::pair<int, int>> spans;        // edge indices, left to right
};

struct Case {
  const char* name;
  std::string text;
  std::vector<int> caret_edge;  // for each character offset 0…N, the edge its caret stands at
  std::vector<Selected> selections;
};

// Hebrew, Arabic, the field text of the report, and mixes with Latin and digits.
// In the mixed cases the edges count drawn characters from the left:
//   "abc שלום 12" draws  a b c ␣ 1 2 ␣ ם ו ל ש  (a left-to-right line; the
//   Hebrew run with its number reads from the right),
//   "שלום abc" draws     a b c ␣ ם ו ל ש        (a right-to-left line),
//   "مرحبا 2025" draws    2 0 2 5 ␣ ا ب ح ر م     (digits after Arabic run left to right).
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D",  // שלום עולם
       {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
       {{0, 4, {{5, 9}}}, {2, 7, {{2, 7}}}, {0, 9, {{0, 9}}}}},
      {"arabic", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",  // مرحبا
       {5, 4, 3, 2, 1, 0},
       {{1, 3, {{2, 4}}}}},
      {"hebrew then arabic",
       "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D "
       "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",  // שלום עולם مرحبا
       {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
       {{5, 15, {{0, 10}}}, {8, 12, {{3, 7}}}}},
      {"latin line with hebrew and digits", "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12",
       {0, 1, 2, 3, 4, 10, 9, 8, 7, 6, 5, 6},
       {{2, 6, {{2, 4}, {9, 11}}}, {7, 10, {{4, 5}, {6, 8}}}, {0, 11, {{0, 11}}}}},
      {"hebrew line with latin", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc",
       {8, 7, 6, 5, 4, 3, 1, 2, 3},
       {{3, 6, {{0, 1}, {3, 5}}}, {5, 8, {{0, 3}}}}},
      {"arabic with digits", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 2025",
       {10, 9, 8, 7, 6, 5, 4, 1, 2, 3, 4},
       {{4, 8, {{0, 2}, {4, 6}}}}},
  };
  return all;
}

// Byte offset of character k.
std::size_t byte_of(const std::string& text, std::size_t k) { return utf8::prefix_bytes(text, k); }

class BidiCaret : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine = new TextEngine(init_text_engine());
    install_fonts(*engine, FontCollection::with_system_fonts());
  }
  static void TearDownTestSuite() {
    delete engine;
    engine = nullptr;
  }
  static TextEngine* engine;
};
TextEngine* BidiCaret::engine = nullptr;

TEST_F(BidiCaret, CaretOfEveryOffsetStandsAtItsDrawnEdge) {
  TextEngine& te = *engine;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<double> edges = drawn_edges(te, c.text);
    const std::size_t n = utf8::scalar_count(c.text);
    ASSERT_EQ(edges.size(), n + 1) << "one glyph per character";
    ASSERT_EQ(c.caret_edge.size(), n + 1);
    for (std::size_t k = 0; k <= n; ++k)
      EXPECT_NEAR(caret_x(te, c.text, byte_of(c.text, k), kSize, 0, false), edges[c.caret_edge[k]], 1e-3)
          << "offset " << k;
  }
}

TEST_F(BidiCaret, PointerFindsTheOffsetWhoseCaretIsNearest) {
  TextEngine& te = *engine;
  const double origin = 40;  // the text drawn from x = 40
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<double> edges = drawn_edges(te, c.text);
    const std::size_t n = c.caret_edge.size() - 1;
    for (std::size_t e = 0; e < edges.size(); ++e) {
      // The first offset whose caret stands at this edge; an edge no caret uses is skipped.
      std::size_t first = n + 1;
      for (std::size_t k = 0; k <= n && first > n; ++k)
        if (c.caret_edge[k] == static_cast<int>(e)) first = k;
      if (first > n) continue;
      EXPECT_EQ(offset_at_x(te, c.text, origin, origin + edges[e] + 0.2, kSize, 0, false), byte_of(c.text, first))
          << "edge " << e;
    }
    // Far beyond either end: the offset whose caret is leftmost, or rightmost.
    const auto leftmost = std::min_element(c.caret_edge.begin(), c.caret_edge.end()) - c.caret_edge.begin();
    const auto rightmost = std::max_element(c.caret_edge.begin(), c.caret_edge.end()) - c.caret_edge.begin();
    EXPECT_EQ(offset_at_x(te, c.text, origin, origin - 500, kSize, 0, false),
              byte_of(c.text, static_cast<std::size_t>(leftmost)));
    EXPECT_EQ(offset_at_x(te, c.text, origin, origin + 5000, kSize, 0, false),
              byte_of(c.text, static_cast<std::size_t>(rightmost)));
  }
}

TEST_F(BidiCaret, SelectionCoversTheDrawnStretchesOfItsCharacters) {
  TextEngine& te = *engine;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<double> edges = drawn_edges(te, c.text);
    for (const Selected& s : c.selections) {
      SCOPED_TRACE(::testing::Message() << s.from << ".." << s.to);
      const auto from = byte_of(c.text, s.from), to = byte_of(c.text, s.to);
      const std::vector<CaretSpan> spans = selection_spans(te, c.text, from, to, kSize, 0, false);
      ASSERT_EQ(spans.size(), s.spans.size());
      for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_NEAR(spans[i].x0, edges[s.spans[i].first], 1e-3) << i;
        EXPECT_NEAR(spans[i].x1, edges[s.spans[i].second], 1e-3) << i;
      }
      EXPECT_EQ(selection_spans(te, c.text, to, from, kSize, 0, false), spans) << "either way round";
    }
  }
}

// A line without right-to-left runs is measured by the width of the text before the
// offset, exactly as before the lines were reordered (kerning pairs included).
TEST_F(BidiCaret, LeftToRightLinesKeepThePrefixWidths) {
  TextEngine& te = *engine;
  const std::string texts[] = {"AVATAR Wave", "Caf\xC3\xA9 1234", "\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C ok"};
  for (const std::string& text : texts)
    for (bool tabular : {false, true}) {
      SCOPED_TRACE(text);
      for (std::size_t b = 0; b <= text.size(); b = b < text.size() ? utf8::next_boundary(text, b) : b + 1) {
        const double prefix = text_layout(te, text.substr(0, b), kSize, -0.6f, tabular)->width;
        EXPECT_EQ(caret_x(te, text, b, kSize, -0.6f, tabular), prefix) << b;
        const auto spans = selection_spans(te, text, 0, b, kSize, -0.6f, tabular);
        if (b > 0) {
          ASSERT_EQ(spans.size(), 1u);
          EXPECT_EQ(spans[0], (CaretSpan{0, prefix}));
        }
      }
    }
}

// Each run is shaped in its own direction: the Arabic letters of a word join (their
// contextual forms differ from the letters alone), and a right-to-left word's glyphs
// come out with its first letter rightmost.
TEST_F(BidiCaret, RunsAreShapedInTheirOwnDirection) {
  TextEngine& te = *engine;
  const std::string word = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";  // مرحبا
  auto ids_left_to_right = [&](const std::string& text) { return glyph_ids_left_to_right(te, text); };
  const auto joined = ids_left_to_right(word);
  ASSERT_EQ(joined.size(), 5u);
  // The word's first letter, meem, drawn alone and as the word's rightmost glyph.
  const auto meem_alone = ids_left_to_right("\xD9\x85");
  ASSERT_EQ(meem_alone.size(), 1u);
  EXPECT_NE(joined.back(), meem_alone[0]) << "the first letter takes its initial form";
  // The same word in a Latin line keeps its shape and order.
  const auto in_latin = ids_left_to_right("ok " + word);
  ASSERT_EQ(in_latin.size(), 8u);
  EXPECT_EQ(std::vector<uint32_t>(in_latin.begin() + 3, in_latin.end()), joined);
}

// A shortened right-to-left text ends in the ellipsis at its logical end, which a
// right-to-left line draws leftmost; in a left-to-right line it stays rightmost.
TEST_F(BidiCaret, EllipsisStandsAtTheLogicalEnd) {
  TextEngine& te = *engine;
  auto leftmost_and_rightmost = [&](const std::string& text) {
    const std::vector<uint32_t> ids = glyph_ids_left_to_right(te, text);
    return std::pair{ids.front(), ids.back()};
  };
  const std::string ellipsis = "\xE2\x80\xA6";
  const uint32_t ellipsis_glyph = leftmost_and_rightmost(ellipsis).first;
  const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";  // שלום עולם
  const double room = measure_text(te, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D" + ellipsis, kSize, 0, false) + 0.5;
  const std::string shown = ellipsize(te, hebrew, kSize, 0, room);
  EXPECT_EQ(shown, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D" + ellipsis);
  EXPECT_EQ(leftmost_and_rightmost(shown).first, ellipsis_glyph);
  EXPECT_EQ(leftmost_and_rightmost("abc " + ellipsis).second, ellipsis_glyph);
}

}  // namespace
}  // namespace zavrin
