// Marking dirty tiles and merging them into rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "render/tiles.h"

namespace zavrin {
namespace {

TEST(TilesMerge, RunsAndRowMergingTable) {
  struct Case {
    const char* name;
    std::uint32_t w, h;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> marks;  // (col, row)
    std::vector<DirtyRect> expected;
  };
  // Tiles are 32 px. Marked neighbours in a row form a run, and a run joins the rectangle above
  // only when both start and end in the same columns. Right and bottom edges are cut to the frame:
  // column 31 begins at 992, so at width 1000 the run from 960 is 40 wide.
  const Case cases[] = {
      {"two equal runs merge", 320, 320, {{2, 0}, {3, 0}, {4, 0}, {2, 1}, {3, 1}, {4, 1}}, {{64, 0, 96, 64}}},
      {"shorter run below stays apart", 320, 320, {{2, 0}, {3, 0}, {4, 0}, {2, 1}, {3, 1}}, {{64, 0, 96, 32}, {64, 32, 64, 32}}},
      {"last column is cut to the width", 1000, 64, {{30, 0}, {31, 0}}, {{960, 0, 40, 32}}},
      {"last row is cut to the height", 64, 50, {{0, 1}}, {{0, 32, 32, 18}}},
      {"two runs in a row", 320, 32, {{0, 0}, {2, 0}, {3, 0}}, {{0, 0, 32, 32}, {64, 0, 64, 32}}},
      {"a gap row ends the merge", 64, 128, {{0, 0}, {0, 2}}, {{0, 0, 32, 32}, {0, 64, 32, 32}}},
      {"three rows grow one rectangle", 64, 96, {{1, 0}, {1, 1}, {1, 2}}, {{32, 0, 32, 96}}},
      {"nothing marked", 64, 64, {}, {}},
  };
  for (const Case& c : cases) {
    TileGrid g(c.w, c.h);
    for (auto [col, row] : c.marks) g.mark(col, row);
    // The comparison covers order too: rectangles come top to bottom, then left to right.
    EXPECT_EQ(g.merge(), c.expected) << c.name;
  }
}

TEST(TilesGrid, ColumnsAndRowsRoundUp) {
  // 1000 / 32 = 31.25 and 801 / 32 = 25.03, so a partly covered last column and row still get
  // tiles.
  TileGrid g(1000, 801);
  EXPECT_EQ(g.cols(), 32u);
  EXPECT_EQ(g.rows(), 26u);
  TileGrid empty(0, 0);
  EXPECT_EQ(empty.cols(), 0u);
  // With no tiles at all, the clamping of indices must not produce a tile to mark.
  empty.mark_bounds({0, 0, 10, 10}, 1);
  EXPECT_FALSE(empty.any());
}

TEST(TilesMark, BoundsTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Rect bounds;
    double s;
    std::uint32_t col0, col1, row0, row1;  // inclusive; col0 > col1 = nothing
  };
  // Indices are clamped, but not alike on all sides: a box left of and above the frame marks tile
  // (0, 0), one beyond the right or bottom marks nothing. Scale applies before the division: 40 ·
  // 2 / 32 = 2.5 and 50 · 2 / 32 = 3.1 give tiles 2 to 3.
  const Case cases[] = {
      {"inside", {40, 40, 50, 50}, 1, 1, 1, 1, 1},
      {"edge on a tile boundary reaches the next tile", {0, 0, 64, 10}, 1, 0, 2, 0, 0},
      {"scale moves the tiles", {40, 40, 50, 50}, 2, 2, 3, 2, 3},
      {"left of and above the frame", {-100, -100, -50, -50}, 1, 0, 0, 0, 0},
      {"right of the frame", {400, 10, 500, 20}, 1, 1, 0, 1, 0},
      {"below the frame", {10, 400, 20, 500}, 1, 1, 0, 1, 0},
      {"zero width", {10, 10, 10, 50}, 1, 1, 0, 1, 0},
      {"zero height", {10, 10, 50, 10}, 1, 1, 0, 1, 0},
      {"NaN", {nan, 0, 10, 10}, 1, 1, 0, 1, 0},
      {"NaN scale", {0, 0, 10, 10}, nan, 0, 0, 0, 0},
      {"infinite", {-inf, -inf, inf, inf}, 1, 0, 9, 0, 9},
      {"inverted box has area too", {50, 50, 10, 10}, 1, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    TileGrid g(320, 320);
    g.mark_bounds(c.bounds, c.s);
    for (std::uint32_t row = 0; row < g.rows(); ++row)
      for (std::uint32_t col = 0; col < g.cols(); ++col) {
        // Every tile is compared, so a mark too many fails as well as a missing one.
        const bool want = col >= c.col0 && col <= c.col1 && row >= c.row0 && row <= c.row1;
        EXPECT_EQ(g.marked(col, row), want) << c.name << " col " << col << " row " << row;
      }
  }
}

}  // namespace
}  // namespace zavrin
