// The one hit-test rule the shell and the view share.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/place.h"

namespace zavrin {
namespace {

// Takes the edges as left, top, right, bottom; the cases below count left and top as inside, right
// and bottom as outside.
HitRegion region(double x0, double y0, double x1, double y1, Place p) { return {x0, y0, x1, y1, p}; }

TEST(HitTest, Table) {
  const Place menu = Place::of(PlaceKind::Menu);
  const Place list = Place::of(PlaceKind::List);
  const Place track7 = Place::of(PlaceKind::Track, 0, 7);
  const Place chip = Place::of(PlaceKind::Chip, 2);
  const Place catcher = Place::of(PlaceKind::MenuCatch);
  const Place item = Place::of(PlaceKind::MenuItem, 1);
  // Order matters: the list comes before the row and the chip lying on it, and the second none
  // place overlaps the list, so a none place that won by coming later would show at (350, 350).
  const std::vector<HitRegion> base{
      region(16, 18, 52, 54, menu),
      region(100, 100, 500, 700, list),
      region(100, 100, 500, 160, track7),
      region(120, 200, 200, 236, chip),
      region(0, 0, 0, 0, Place{}),               // a none place never answers
      region(300, 300, 400, 400, Place{}),
  };
  // The catcher goes in after the base regions and the item after the catcher. At (30, 30) both
  // menu and catcher contain the point and the later one wins; at (20, 70) the item beats the
  // catcher the same way.
  std::vector<HitRegion> menu_open = base;
  menu_open.push_back(region(0, 0, 1280, 800, catcher));
  menu_open.push_back(region(10, 60, 300, 96, item));

  struct Case {
    const char* what;
    const std::vector<HitRegion>* regions;
    double x, y;
    Place want;
  } cases[] = {
      {"left edge is inside", &base, 16, 30, menu},
      {"top edge is inside", &base, 30, 18, menu},
      {"right edge is outside", &base, 52, 30, Place{}},
      {"bottom edge is outside", &base, 30, 54, Place{}},
      {"a row over the list answers", &base, 150, 120, track7},
      {"the row's bottom edge falls to the list", &base, 150, 160, list},
      {"the list answers where nothing else does", &base, 150, 650, list},
      {"a none region does not hide the list", &base, 350, 350, list},
      {"outside everything", &base, 900, 900, Place{}},
      {"chip over the list", &base, 130, 210, chip},
      {"the catcher covers the menu button", &menu_open, 30, 30, catcher},
      {"the catcher covers the list", &menu_open, 150, 650, catcher},
      {"an item lies over the catcher", &menu_open, 20, 70, item},
      {"nothing recorded", nullptr, 10, 10, Place{}},
  };
  const std::vector<HitRegion> none;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Place got = hit_test(c.regions ? *c.regions : none, c.x, c.y);
    EXPECT_EQ(got, c.want);
  }
}

// Lists go against the later-wins order seen above: both contain (50, 50), and the first one's sub
// is expected.
TEST(HitTest, FirstListRegionWinsAmongLists) {
  const std::vector<HitRegion> two{region(0, 0, 100, 100, Place::of(PlaceKind::List, 1)),
                                   region(0, 0, 100, 100, Place::of(PlaceKind::List, 2))};
  EXPECT_EQ(hit_test(two, 50, 50).sub, 1);
}

TEST(HitTest, NaNPointsHitNothing) {
  // The box holds (0, 0) with room to spare, so only the NaN can cause the miss. Ordered
  // comparisons with NaN are false, so a rule that merely rejected points beyond an edge would let
  // NaN through.
  const std::vector<HitRegion> all{region(-1e9, -1e9, 1e9, 1e9, Place::of(PlaceKind::Card))};
  EXPECT_TRUE(hit_test(all, std::nan(""), 0).is_none());
  EXPECT_TRUE(hit_test(all, 0, std::nan("")).is_none());
}

}  // namespace
}  // namespace zavrin
