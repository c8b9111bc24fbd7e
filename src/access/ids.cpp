/*
 * Packs a place into a 64-bit id and back: mark at bit 62, kind from bit 40, sub from bit 32,
 * track id below. Kind 3, sub 2, id 104 gives 0x4000030200000068.
 */
#include "access/ids.h"

namespace zavrin {

namespace {
constexpr std::uint64_t place_mark = std::uint64_t{1} << 62;
}  // namespace

std::uint64_t access_id(const Place& place) {
  return place_mark | (std::uint64_t{static_cast<std::uint8_t>(place.kind)} << 40) | (std::uint64_t{place.sub} << 32) | place.id;
}

std::optional<Place> place_of_access_id(std::uint64_t id) {
  // Bits 48 to 63 must hold the mark alone, which turns away frame_access_id.
  if ((id & place_mark) == 0 || (id >> 48) != (place_mark >> 48)) return std::nullopt;
  return Place::of(static_cast<PlaceKind>(static_cast<std::uint8_t>(id >> 40)), static_cast<std::uint8_t>(id >> 32),
                   static_cast<std::uint32_t>(id));
}

}  // namespace zavrin
