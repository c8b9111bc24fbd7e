/*
 * Searches the regions in two passes, with list panels left to the second, so a panel can't hide a
 * row whatever their order.
 */
#include "ui/place.h"

namespace zavrin {

Place hit_test(const std::vector<HitRegion>& regions, double x, double y) {
  for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
    const PlaceKind kind = it->place.kind;
    if (kind != PlaceKind::List && kind != PlaceKind::None && it->contains(x, y)) return it->place;
  }
  for (const HitRegion& r : regions)
    if (r.place.kind == PlaceKind::List && r.contains(x, y)) return r.place;
  return Place{};
}

}  // namespace zavrin
