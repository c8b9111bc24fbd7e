// The track list's scroll indicator: how strongly it shows over time, when the loop
// must wake for it, and where its thumb stands.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/list_bar.h"
#include "ui/state.h"

namespace zavrin {
namespace {

TEST(ListBar, ShowsOneSecondThenFades) {
  const Instant t0{5000, 0};
  UiState ui;
  EXPECT_EQ(list_bar_strength(ui, t0), 0) << "never scrolled, never hovered";
  EXPECT_FALSE(list_bar_next_change(ui, t0));
  ui.list_bar_fade_at = list_bar_fade_start(t0);
  const struct {
    std::uint64_t ms;
    double strength;
    bool fading;
    bool wake_ahead;
  } cases[] = {
      {0, 1, false, true},   {999, 1, false, true}, {1000, 1, true, false},
      {1125, 0.5, true, false}, {1250, 0, false, false}, {5000, 0, false, false},
  };
  for (const auto& c : cases) {
    const Instant now = t0.plus_ms(c.ms);
    EXPECT_NEAR(list_bar_strength(ui, now), c.strength, 1e-9) << c.ms;
    EXPECT_EQ(list_bar_fading(ui, now), c.fading) << c.ms;
    EXPECT_EQ(list_bar_next_change(ui, now).has_value(), c.wake_ahead) << c.ms;
  }
  // The pointer over the list holds it at full strength, with nothing to wake for.
  ui.pointer_over_list = true;
  EXPECT_EQ(list_bar_strength(ui, t0.plus_ms(5000)), 1);
  EXPECT_FALSE(list_bar_fading(ui, t0.plus_ms(1125)));
  EXPECT_FALSE(list_bar_next_change(ui, t0));
}

TEST(ListBar, ThumbStandsForTheVisiblePart) {
  // A panel from 100 to 700: the track runs from 114 to 686 (572 long).
  const struct {
    const char* what;
    double content, visible, scroll, scroll_max;
    double top, bottom;
  } cases[] = {
      {"at the top, a quarter shown", 2400, 600, 0, 1800, 114, 114 + 143},
      {"at the end", 2400, 600, 1800, 1800, 686 - 143, 686},
      {"half way", 2400, 600, 900, 1800, 114 + 214.5, 114 + 357.5},
      {"scrolled past the end (the list got shorter)", 2400, 600, 5000, 1800, 686 - 143, 686},
      {"a very long list keeps a thumb to see", 600000, 600, 0, 599400, 114, 114 + 32},
      {"a NaN scroll stands at the top", 2400, 600, std::nan(""), 1800, 114, 114 + 143},
  };
  for (const auto& c : cases) {
    const ListBarThumb t = list_bar_thumb(100, 700, c.content, c.visible, c.scroll, c.scroll_max);
    EXPECT_NEAR(t.top, c.top, 1e-9) << c.what;
    EXPECT_NEAR(t.bottom, c.bottom, 1e-9) << c.what;
  }
}

}  // namespace
}  // namespace zavrin
