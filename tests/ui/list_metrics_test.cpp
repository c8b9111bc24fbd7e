// The list geometry the keyboard moves by: a page of rows, and the scroll that
// brings a row into view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/editor_metrics.h"
#include "ui/state.h"

namespace zavrin {
namespace {

UiState list_of(std::size_t tracks) {
  UiState ui;
  ui.screen = Screen::Release;
  Release r;
  for (std::size_t i = 0; i < tracks; ++i) {
    Track t;
    t.id = static_cast<std::uint32_t>(i + 1);
    r.tracks.push_back(t);
  }
  ui.release = std::move(r);
  ui.selection = Selection::one(1);
  return ui;
}

TEST(ListMetrics, APageIsTheWholeRowsThePanelShows) {
  // At 800 px the list panel gets 800 − 72 − 64 − 276 = 388 px: 336 between its
  // paddings, five whole rows.
  EXPECT_EQ(list_page_rows(list_of(20), 800), 5u);
  EXPECT_EQ(list_page_rows(list_of(20), 1080), 9u);
  EXPECT_EQ(list_page_rows(list_of(2), 1080), 3u) << "a short list's panel is as tall as its rows and Add tracks";
  EXPECT_EQ(list_page_rows(list_of(20), 200), 1u) << "never less than one row";
}

TEST(ListMetrics, TheScrollThatShowsARow) {
  const UiState ui = list_of(20);
  // Content 26 + 20 · 64 + 26 + 72 = 1404 px in a 388-px panel: the limit is 1016.
  const double limit = list_scroll_limit(ui, 800);
  ASSERT_EQ(limit, 1016);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::size_t row;
    double scroll, want;
  };
  const Case cases[] = {
      {"a row in view leaves the list where it is", 2, 0, 0},
      {"the first row scrolls to the top", 0, 300, 0},
      {"a row below comes up to the panel's foot, its padding below it", 10, 0, 26 + 11 * 64 + 26 - 388},
      {"a row above comes down to the panel's top", 3, 600, 3 * 64},
      {"the last row, no further than the limit", 19, 0, 26 + 20 * 64 + 26 - 388},
      {"an overshoot (scrolled to the end) is clamped first", 19, 1e300, limit},
      {"no number is none", 0, nan, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(list_scroll_showing(ui, 800, c.row, c.scroll), c.want);
  }
  // The album-order question above the rows moves them down by its bar.
  UiState asking = list_of(20);
  asking.selection = Selection::none();
  asking.order_check = true;
  EXPECT_EQ(list_scroll_showing(asking, 800, 3, 1000), 46 + 3 * 64);
}

}  // namespace
}  // namespace zavrin
