// The text engine against independent oracles: glyph names from FreeType for the
// stylistic sets, advances for tabular figures, the fonts fontconfig offers for
// fallback, and a plain scan for the shortening rules.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "render/scene.h"
#include "text/engine.h"

namespace zavrin {
namespace {

// Glyph id of a named glyph of the embedded font, read by FreeType.
uint32_t glyph_named(const char* name) {
  // FreeType returns index 0, the missing glyph, for a name the font does not have, so a caller
  // must rule out 0 before the id proves anything.
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&lib), 0);
  // The face reads from this memory and makes no copy of it, so the bytes must stay valid until
  // the face is closed; the id is a plain number and outlives both.
  EXPECT_EQ(FT_New_Memory_Face(lib, embedded_font_data, static_cast<FT_Long>(embedded_font_size), 0, &face), 0);
  const uint32_t id = FT_Get_Name_Index(face, name);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return id;
}

// Flattens the layout in line, run and glyph order and drops the boundaries. Comparing the result
// with a one-element vector therefore also checks that the text shaped to exactly one glyph.
std::vector<uint32_t> glyph_ids(const TextLayout& layout) {
  std::vector<uint32_t> ids;
  for (auto& line : layout.lines)
    for (auto& run : line.runs)
      for (auto& g : run.glyphs) ids.push_back(g.id);
  return ids;
}

TEST(TextEngine, StylisticSetsPickTheAlternateGlyphs) {
  TextEngine te = init_text_engine();
  struct Case {
    const char* text;
    const char* alternate;
    const char* plain;
  } cases[] = {{"y", "y.ss02", "y"}, {"1", "one.ss05", "one"}, {"?", "question.ss06", "question"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const uint32_t alt = glyph_named(c.alternate);
    // Both checks guard the oracle: with a missing alternate, 0 could match a missing glyph in the
    // layout, and with an alternate equal to the plain glyph the comparison below would pass
    // without a substitution.
    ASSERT_NE(alt, 0u);
    ASSERT_NE(alt, glyph_named(c.plain));
    EXPECT_EQ(glyph_ids(*text_layout(te, c.text, 20, 0, false)), std::vector<uint32_t>{alt});
  }
  // Tabular figures use the tabular forms (the one of set 5 as well).
  const auto tab = glyph_ids(*text_layout(te, "0", 20, 0, true));
  EXPECT_EQ(tab, std::vector<uint32_t>{glyph_named("zero.tf")});
}

TEST(TextEngine, TabularDigitsHaveEqualAdvances) {
  TextEngine te = init_text_engine();
  auto advances = [&](bool tabular) {
    std::vector<double> out;
    for (char d = '0'; d <= '9'; ++d) out.push_back(text_layout(te, std::string(1, d), 18, 0, tabular)->width);
    return out;
  };
  // At size 18 one unit of a 1000-unit em is 0.018, and the tolerance comes to about 0.020. The
  // one-unit excess of the two passes, while a difference of two units, 0.036, would fail.
  const auto tab = advances(true);
  // Within one font unit (the font's two.tf is 641 units, the others 640).
  for (double w : tab) EXPECT_NEAR(w, tab[0], 18.0 / 1000 + 2.0 / 1024);
  const auto prop = advances(false);
  EXPECT_NE(*std::min_element(prop.begin(), prop.end()), *std::max_element(prop.begin(), prop.end()))
      << "proportional digits should differ, or the tabular check proves nothing";
  // And a run of digits is laid out as the sum of those advances.
  EXPECT_NEAR(text_layout(te, "1111", 18, 0, true)->width, 4 * tab[1], 1e-3);
}

TEST(TextEngine, LayoutKeysQuantiseAndSaturate) {
  // Sizes become whole hundredths with the rest cut off, not rounded: 14.009 times 100 is 1400.9
  // and gives 1400, the same key as 14.001.
  EXPECT_EQ(layout_size_key(14.001f), 1400u);
  EXPECT_EQ(layout_size_key(14.009f), 1400u);
  // Converting NaN, -3 or 1e30 straight to an unsigned integer is undefined in C++, so the key
  // function has to settle such values first: NaN and negatives go to 0, and too large ones to the
  // type's maximum.
  EXPECT_EQ(layout_size_key(-3.0f), 0u);
  EXPECT_EQ(layout_size_key(std::nanf("")), 0u);
  EXPECT_EQ(layout_size_key(1e30f), std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(layout_spacing_key(-0.6f), -60);
  EXPECT_EQ(layout_spacing_key(std::nanf("")), 0);
  EXPECT_EQ(layout_spacing_key(1e30f), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(layout_spacing_key(-1e30f), std::numeric_limits<int32_t>::min());

  TextEngine te = init_text_engine();
  LayoutRef a = text_layout(te, "Size", 14.001f, 0, false);
  LayoutRef b = text_layout(te, "Size", 14.009f, 0, false);
  EXPECT_EQ(a.get(), b.get()) << "the first request of a key decides its layout";
  EXPECT_FLOAT_EQ(b->lines.at(0).runs.at(0).font_size, 14.001f);
}

TEST(TextEngine, CacheEmptiesAtItsLimitAndHandedOutLayoutsSurvive) {
  TextEngine te = init_text_engine();
  LayoutRef first = text_layout(te, "kept by the caller", 16, 0, false);
  // Distinct texts add one entry each until the cache is full: the caller's text plus t1 to t400
  // make the 401 asserted below. A repeated text would be a hit and leave the size unchanged.
  for (int i = 1; te.cache.size() < LayoutCache::kCapacity; ++i)
    text_layout(te, "t" + std::to_string(i), 16, 0, false);
  ASSERT_EQ(te.cache.size(), 401u);
  text_layout(te, "t1", 16, 0, false);  // a hit never empties it
  EXPECT_EQ(te.cache.size(), 401u);
  // A new text at the limit empties the whole cache and then goes in itself, hence 1: entries are
  // not dropped one at a time.
  text_layout(te, "one more", 16, 0, false);
  EXPECT_EQ(te.cache.size(), 1u);
  // The layout handed out before the flush is still whole.
  ASSERT_EQ(first->lines.size(), 1u);
  EXPECT_GT(first->width, 0);
  EXPECT_FALSE(first->lines[0].runs.empty());
}

TEST(TextEngine, InstallingFontsEmptiesTheCache) {
  TextEngine te = init_text_engine();
  text_layout(te, "before", 16, 0, false);
  ASSERT_EQ(te.cache.size(), 1u);
  install_fonts(te, FontCollection::with_system_fonts());
  EXPECT_EQ(te.cache.size(), 0u);
  EXPECT_TRUE(te.fonts->has_system_fonts());
  install_fonts(te, nullptr);  // nothing to swap in: keep what is there
  EXPECT_TRUE(te.fonts->has_system_fonts());
}

TEST(TextEngine, FontThreadDeliversACollectionWithSystemFonts) {
  // The test reads got right after font_thread returns, with no wait or lock, so the delivery must
  // have finished by then. The callback takes ownership of the collection, and its result says
  // whether it was accepted.
  std::unique_ptr<FontCollection> got;
  font_thread([&](std::unique_ptr<FontCollection> fonts) {
    got = std::move(fonts);
    return true;
  });
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->has_system_fonts());
  EXPECT_GT(got->fallback_count(), 0u);
  // A refused delivery just drops it.
  font_thread([](std::unique_ptr<FontCollection>) { return false; });
}

// The y at which the glyph runs of a drawn text put their baselines.
std::vector<double> run_baselines(const Scene& scene, std::vector<std::string>* fonts = nullptr) {
  std::vector<double> ys;
  for (auto& c : scene.commands)
    if (auto* g = c.get<SceneCommand::Glyphs>()) {
      // The glyph's own y plus the vertical shift of the run's transform is the scene position as
      // long as that transform only translates; a scaled or turned scene would need the full
      // matrix.
      for (auto& glyph : g->glyphs) ys.push_back(glyph.y + g->transform.f);
      if (fonts) fonts->push_back(g->font->path.empty() ? "embedded" : g->font->path);
    }
  return ys;
}

TEST(TextEngine, FallbackFontsShareTheBaseline) {
  TextEngine te = init_text_engine();
  install_fonts(te, FontCollection::with_system_fonts());
  struct Case {
    const char* text;
    const char* font;  // a part of the fallback font's file name
  } cases[] = {{"\xE6\x97\xA5\xE6\x9C\xAC", "Droid"},  // 日本
               {"\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C", "DejaVu"}};  // Жизнь
  Scene ref;
  draw_text(te, ref, "Ag", 10, 100, 24, 0, false, Color{});
  const double baseline = run_baselines(ref).at(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Scene scene;
    std::vector<std::string> fonts;
    draw_text(te, scene, c.text, 10, 100, 24, 0, false, Color{});
    const auto ys = run_baselines(scene, &fonts);
    ASSERT_FALSE(ys.empty());
    ASSERT_FALSE(fonts.empty());
    EXPECT_NE(fonts[0].find(c.font), std::string::npos) << fonts[0];
    for (double y : ys) EXPECT_NEAR(y, baseline, 1e-3);
  }
  // Mixed in one line: every run sits on the line's one baseline.
  Scene mixed;
  draw_text(te, mixed, "Ag \xE6\x97\xA5 \xD0\x96", 10, 100, 24, 0, false, Color{});
  for (double y : run_baselines(mixed)) EXPECT_NEAR(y, baseline, 1e-3);
}

TEST(TextEngine, WithoutSystemFontsEverythingUsesTheEmbeddedFont) {
  TextEngine te = init_text_engine();
  Scene scene;
  std::vector<std::string> fonts;
  draw_text(te, scene, "\xE6\x97\xA5 x", 0, 0, 16, 0, false, Color{});
  run_baselines(scene, &fonts);
  for (auto& f : fonts) EXPECT_EQ(f, "embedded");
}

TEST(TextEngine, HardLineBreaksMakeLinesAndTheWidestLineIsTheWidth) {
  TextEngine te = init_text_engine();
  LayoutRef two = text_layout(te, "ab\nwider line", 16, 0, false);
  ASSERT_EQ(two->lines.size(), 2u);
  EXPECT_NEAR(two->width, text_layout(te, "wider line", 16, 0, false)->width, 1e-3);
  EXPECT_GT(two->lines[1].baseline, two->lines[0].baseline);
  Scene scene;
  draw_text(te, scene, "ab\nwider line", 0, 0, 16, 0, false, Color{});
  std::size_t glyphs = 0;
  for (auto& c : scene.commands)
    if (auto* g = c.get<SceneCommand::Glyphs>()) glyphs += g->glyphs.size();
  // The first line gives 2 glyphs and the second 10, because its space counts as a glyph; the line
  // break itself must leave none behind.
  EXPECT_EQ(glyphs, 2u + 10u);
  // CR LF counts as one break and the LF after it as another, which gives a, an empty line and b.
  // Treating CR and LF separately would make four lines.
  EXPECT_EQ(text_layout(te, "a\r\n\nb", 16, 0, false)->lines.size(), 3u);
}

TEST(TextEngine, EmptyTextDrawsNothingAndAgAlwaysHasALine) {
  TextEngine te = init_text_engine();
  Scene scene;
  LayoutRef empty = draw_text(te, scene, "", 0, 0, 16, 0, false, Color{});
  EXPECT_TRUE(empty->lines.empty());
  EXPECT_EQ(empty->width, 0);
  EXPECT_TRUE(scene.commands.empty());
  for (float size : {0.0f, -4.0f, std::nanf(""), 0.5f, 400.0f}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(text_layout(te, "Ag", size, 0, false)->lines.size(), 1u);
    EXPECT_TRUE(std::isfinite(ag_line_height(te, size)));
  }
  EXPECT_GT(ag_line_height(te, 40), ag_line_height(te, 20));
}

TEST(TextEngine, LetterSpacingWidensEveryCharacter) {
  TextEngine te = init_text_engine();
  const double plain = text_layout(te, "abcd", 40, 0, false)->width;
  const double tight = text_layout(te, "abcd", 40, -0.6f, false)->width;
  // Spacing is added after the last character too: four characters at -0.6 narrow the text by 2.4,
  // where spacing just the three gaps would give 1.8.
  EXPECT_NEAR(plain - tight, 4 * 0.6, 1e-3);
}

TEST(TextEngine, WrappedTextBreaksAtSpacesAndSurvivesBadWidths) {
  TextEngine te = init_text_engine();
  const std::string text = "one two three four five six seven";
  const double one_line = wrapped_text_height(te, text, 10000, 16, 22);
  EXPECT_NEAR(one_line, 22, 1e-3);
  // The measured pair is the limit between two words a line and one. Half a unit above it, five
  // words break as 2, 2 and 1 and give 3 lines; half a unit below, no two words fit and there are
  // 5.
  const double pair = text_layout(te, "aaa aaa", 16, 0, false)->width;
  EXPECT_NEAR(wrapped_text_height(te, "aaa aaa aaa aaa aaa", pair + 0.5, 16, 22), 22 * 3, 1e-3);
  EXPECT_NEAR(wrapped_text_height(te, "aaa aaa aaa aaa aaa", pair - 0.5, 16, 22), 22 * 5, 1e-3);
  // A width that holds no word must not stall the wrapping or drop text: the seven words still
  // take one line apiece, 7 times 22.
  for (double width : {0.0, -20.0, std::nan("")}) {
    SCOPED_TRACE(width);
    EXPECT_NEAR(wrapped_text_height(te, text, width, 16, 22), 22 * 7, 1e-3);  // a word a line
  }
  EXPECT_EQ(wrapped_text_height(te, "", 100, 16, 22), 0);

  Scene scene;
  // A width of 1 forces the two words onto separate lines, with one glyph command expected per
  // line. The baselines must be one line height apart, and the first must fall within the first
  // line's box, from 50 to 72.
  draw_wrapped_text(te, scene, "one two", 5, 50, 1, 16, 22, Color{});
  std::vector<double> ys;
  for (auto& c : scene.commands)
    if (auto* g = c.get<SceneCommand::Glyphs>()) ys.push_back(g->glyphs.at(0).y + g->transform.f);
  ASSERT_EQ(ys.size(), 2u);
  EXPECT_NEAR(ys[1] - ys[0], 22, 1e-3);
  EXPECT_GT(ys[0], 50);
  EXPECT_LT(ys[0], 72);
}

std::size_t glyph_count(const TextLayout& layout) {
  std::size_t n = 0;
  for (auto& line : layout.lines)
    for (auto& run : line.runs) n += run.glyphs.size();
  return n;
}

TEST(TextEngine, WrappingKeepsEveryGlyphOfRightToLeftAndMixedText) {
  TextEngine te = init_text_engine();
  install_fonts(te, FontCollection::with_system_fonts());
  // Hebrew words (right to left, shaped in reverse order) mixed with Latin ones.
  const std::string text =
      "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D song "
      "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D title";
  const std::size_t all = glyph_count(*text_layout(te, text, 16, 0, false));
  Scene scene;
  draw_wrapped_text(te, scene, text, 0, 0, 40, 16, 20, Color{});
  std::size_t drawn = 0;
  // The set merges equal y values, so its size is the number of lines. That requires runs of
  // different fonts on one line to have exactly the same y, and the line's offset to be in
  // glyph.y, since the transform is left out.
  std::set<double> lines;
  for (auto& c : scene.commands)
    if (auto* g = c.get<SceneCommand::Glyphs>()) {
      drawn += g->glyphs.size();
      for (auto& glyph : g->glyphs) lines.insert(glyph.y);
    }
  EXPECT_EQ(drawn, all);
  EXPECT_EQ(lines.size(), 5u);  // a word a line at this width
}

TEST(TextEngine, OddTextsLayOutWithoutHarm) {
  TextEngine te = init_text_engine();
  install_fonts(te, FontCollection::with_system_fonts());
  // The string with the NUL needs its explicit length, because a constructor from const char*
  // would stop at the NUL. The 11 bytes are its ten characters and the literal's own terminator.
  const std::string texts[] = {
      std::string("bad \xFF\xFE utf-8 \xC3"),          // stray and truncated bytes
      std::string("\xED\xA0\x80 surrogate"),            // an encoded surrogate
      std::string("nul\0inside", 11),
      "\t\x01\x1B control",
      "\xCC\x81\xCC\x81\xCC\x81",                        // combining marks alone
      "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB emoji", // a ZWJ sequence no font has
      "\xF4\x8F\xBF\xBD private use",
      "\xE2\x80\xA8\xE2\x80\xA9\r\r\n",                 // only line breaks
      std::string(20000, 'x'),
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t.substr(0, 20));
    LayoutRef l = text_layout(te, t, 16, -0.6f, true);
    EXPECT_TRUE(std::isfinite(l->width));
    EXPECT_GE(l->height, 0);
    Scene scene;
    draw_text(te, scene, t, 0, 0, 16, 0, false, Color{});
    draw_wrapped_text(te, scene, t, 0, 0, 50, 16, 20, Color{});
    EXPECT_TRUE(std::isfinite(wrapped_text_height(te, t, 50, 16, 20)));
    const std::string shown = ellipsize(te, t, 16, 0, 60);
    EXPECT_LE(shown.size(), t.size() + 3);
  }
}

TEST(TextEngine, DrawnRunsComposeWithTheScenesTransform) {
  TextEngine te = init_text_engine();
  Scene plain, lifted;
  draw_text(te, plain, "Row", 10, 20, 16, 0, false, Color{});
  lifted.transform = Affine::translate(5, 7) * Affine::scale(2, 2);
  draw_text(te, lifted, "Row", 10, 20, 16, 0, false, Color{});
  auto* a = plain.commands.at(0).get<SceneCommand::Glyphs>();
  auto* b = lifted.commands.at(0).get<SceneCommand::Glyphs>();
  ASSERT_TRUE(a && b);
  // The scene's transform is the left factor, so a run is placed by its own transform first and
  // then scaled and shifted by the scene's.
  EXPECT_EQ(b->transform, lifted.transform * a->transform);
  EXPECT_DOUBLE_EQ(a->transform.e, 10);
  EXPECT_DOUBLE_EQ(a->outline_width, 0.35);
  EXPECT_FLOAT_EQ(a->size, 16);
  EXPECT_EQ(a->font->id, b->font->id);
}

// The plain rule: the longest prefix (k from n − 1 down) whose candidate fits.
std::string scan_shorten(TextEngine& te, const std::string& text, float size, bool tabular,
                         bool keep_space, double max) {
  // Written as max >= width so that a NaN max fails here and in the loop, and the function ends at
  // the bare ellipsis. A width exactly equal to max still fits.
  if (max >= measure_text(te, text, size, 0, tabular)) return text;
  std::vector<std::size_t> starts;
  // Continuation bytes of UTF-8 have the form 10xxxxxx, so masking with 0xC0 leaves 0x80 for them:
  // for é, C3 A9, the first byte is a start and A9 is skipped. Cuts fall between code points, so
  // the scan suits texts without combining sequences.
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  // k runs from n - 1 to 0 and is tested before it is decremented, so the body does not see a
  // wrapped index. A prefix of k characters ends where character k starts: the first candidate
  // drops one character, the last is the bare ellipsis.
  for (std::size_t k = starts.size(); k-- > 0;) {
    std::string prefix = text.substr(0, starts.size() > k ? starts[k] : text.size());
    if (!keep_space)
      while (!prefix.empty() && (prefix.back() == ' ' || prefix.back() == '\t')) prefix.pop_back();
    std::string cand = prefix + "\xE2\x80\xA6";
    if (max >= measure_text(te, cand, size, 0, tabular)) return cand;
  }
  return "\xE2\x80\xA6";
}

TEST(TextEngine, EllipsizeAndTruncateTable) {
  TextEngine te = init_text_engine();
  const std::string e = "\xE2\x80\xA6";
  // These two widths bracket the case: room lies halfway between the text with both blanks kept
  // and the text with one more letter, so the blanks fit and the d does not.
  const double three_blanks = measure_text(te, "abc  " + e, 16, 0, true);
  const double one_more = measure_text(te, "abc  d" + e, 16, 0, true);
  ASSERT_LT(three_blanks, one_more);
  const double room = (three_blanks + one_more) / 2;
  const double ellipsis = measure_text(te, e, 16, 0, false);
  struct Case {
    std::string text;
    double max;
    bool tabular;
    std::string want;
  } cases[] = {
      {"abc  def", room, false, "abc" + e},                     // blanks dropped before the ellipsis
      {"abc  def", room, true, "abc  " + e},                    // tabular keeps them
      {"fits", measure_text(te, "fits", 16, 0, false), false, "fits"},  // exactly as wide
      {"abc", ellipsis / 2, false, e},                           // narrower than the ellipsis
      {"abc", -5, false, e},
      {"", -5, false, e},                                        // even an empty text
      {"", 0, false, ""},
      {"abc", std::nan(""), false, e},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " @ " + std::to_string(c.max));
    EXPECT_EQ(truncate_text(te, c.text, 16, 0, c.tabular, c.max), c.want);
    if (!c.tabular) {
      EXPECT_EQ(ellipsize(te, c.text, 16, 0, c.max), c.want);
    }
  }
}

// Shortening cuts between grapheme clusters: a letter keeps its combining marks, a
// flag its two regional indicators, an emoji sequence its joiners. The oracle is the
// plain scan over cluster boundaries written out by hand.
TEST(TextEngine, ShorteningNeverSplitsAGraphemeCluster) {
  TextEngine te = init_text_engine();
  install_fonts(te, FontCollection::with_system_fonts());
  const std::string e = "\xE2\x80\xA6";
  // Offsets count bytes: in the first row e with its two-byte mark fills 0 to 2 and a with two
  // marks 3 to 7, so the next clusters start at 3 and 8, and the final 12 is the text's length.
  // The literals are split because a hex escape would swallow a following letter such as a.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::size_t> clusters;  // byte offsets where the clusters start, then the end
  } cases[] = {
      {"combining marks", "e\xCC\x81" "a\xCC\x8A\xCC\x81" "e\xCC\x81" "o", {0, 3, 8, 11, 12}},  // é, ǻ, é, o
      {"flags", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"
                "\xF0\x9F\x87\xAE\xF0\x9F\x87\xB9", {0, 8, 16, 24}},  // DE FR IT
      {"emoji sequence", "ab\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB" "cd", {0, 1, 2, 13, 14, 15}},  // 👩‍💻
      {"hebrew with points", "\xD7\xA9\xD7\x81\xD6\xB8\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D", {0, 6, 8, 12, 14}},  // שָׁלוֹם
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double full = measure_text(te, c.text, 16, 0, false);
    for (double max = 0; max <= full + 1; max += 1.3) {
      SCOPED_TRACE(max);
      std::string want = max >= full ? c.text : e;
      if (max < full)
        for (std::size_t k = c.clusters.size() - 1; k-- > 0;) {
          // k starts at the entry before the end offset, so the whole text is not tried with an
          // ellipsis: with offsets 0, 3, 8, 11, 12 the first prefix has 11 bytes. Nothing is
          // trimmed, as these texts have no blanks.
          const std::string cand = c.text.substr(0, c.clusters[k]) + e;
          if (max >= measure_text(te, cand, 16, 0, false)) {
            want = cand;
            break;
          }
        }
      EXPECT_EQ(ellipsize(te, c.text, 16, 0, max), want);
    }
  }
}

TEST(TextEngine, ShorteningMatchesThePlainScanOverManyWidths) {
  TextEngine te = init_text_engine();
  // In these texts every code point is a cluster of its own, accented letters included, so the
  // code point scan is a valid oracle for them.
  const std::string texts[] = {"The Long Title Of A Song (Extended Mix)", "a b  c   d", "WWWWiiii....1111",
                               "Caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x94 r\xC3\xA9sum\xC3\xA9"};
  for (const std::string& t : texts) {
    const double full = measure_text(te, t, 20, 0, false);
    for (double max = -1; max <= full + 2; max += 3.7) {
      SCOPED_TRACE(t + " @ " + std::to_string(max));
      EXPECT_EQ(ellipsize(te, t, 20, 0, max), scan_shorten(te, t, 20, false, false, max));
      EXPECT_EQ(truncate_text(te, t, 20, 0, true, max), scan_shorten(te, t, 20, true, true, max));
    }
  }
}

TEST(TextEngine, EllipsizeDoesNotFloodTheLayoutCache) {
  TextEngine te = init_text_engine();
  std::string long_text;
  for (int i = 0; i < 300; ++i) long_text += "word ";
  const std::size_t before = te.cache.size();
  // Shortening has to measure candidate prefixes of a 1500-byte text. If those went into the
  // cache, they could fill its 401 entries and flush the layouts other texts still use.
  const std::string shown = ellipsize(te, long_text, 16, 0, 200);
  EXPECT_LE(te.cache.size(), before + 1) << "only the full text itself is cached";
  EXPECT_LE(measure_text(te, shown, 16, 0, false), 200);
  // The same request again (every frame) measures nothing new.
  EXPECT_EQ(ellipsize(te, long_text, 16, 0, 200), shown);
  EXPECT_LE(te.cache.size(), before + 1);
}

}  // namespace
}  // namespace zavrin
