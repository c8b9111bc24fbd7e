// Keeping the focused card field's caret in sight.
#include <gtest/gtest.h>

#include <cmath>

#include "app/frame.h"

namespace zavrin {
namespace {

// Runs one table through reveal_caret_scroll; caret and view edges are positions at the current
// scroll, not in the content. Moving down leaves 16 px below the caret: 440 + 16 - 430 = 26.
// Moving up leaves none: 50 + 60 - 72 = 38. The limit is content minus view height: 900 - (430 -
// 72) = 542.
TEST(RenderCaret, RevealScrollTable) {
  struct Case {
    const char* name;
    double top, bottom, view_top, view_bottom, content, scroll, want;
  } cases[] = {
      {"below the view: scroll down with 16 px to spare", 400, 440, 72, 430, 900, 0, 26},
      {"above the view: scroll up, not below 0", 60, 100, 72, 430, 900, 0, 0},
      {"above the view while scrolled", 60, 100, 72, 430, 900, 50, 38},
      {"inside: nothing moves", 100, 140, 72, 430, 900, 10, 10},
      {"exactly 16 px above the bottom: inside", 380, 414, 72, 430, 900, 5, 5},
      {"clamped to the content", 1400, 1440, 72, 430, 900, 0, 542},
      {"content shorter than the view", 400, 440, 72, 430, 100, 0, 0},
      {"NaN caret changes nothing", std::nan(""), std::nan(""), 72, 430, 900, 7, 7},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(reveal_caret_scroll(c.top, c.bottom, c.view_top, c.view_bottom, c.content, c.scroll), c.want)
        << c.name;
}

}  // namespace
}  // namespace zavrin
