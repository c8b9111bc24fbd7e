/*
 * Holds the pixmaps of one cover at one scale and answers lookups for exactly that pair. Aiming
 * comes first: it sets the cover and scale that finished jobs are matched against, so a late
 * result cannot mix into another cover's pictures.
 */
#include "ui/cover_pictures.h"

namespace zavrin {

PixmapRef CoverPictures::find(std::uint64_t id, CoverSize size, double at_scale) const {
  if (id != cover_id || at_scale != scale) return nullptr;
  for (const CoverPixmap& p : pixmaps) {
    if (p.size == size) return p.pixmap;
  }
  return nullptr;
}

bool CoverPictures::refused(std::uint64_t id) const {
  return id == cover_id && (refusal == CoverRefusal::Unreadable || refusal == CoverRefusal::TooLarge);
}

bool aim_cover_pictures(CoverPictures& pictures, std::uint64_t id, double scale) {
  if (pictures.cover_id != id) {
    pictures = CoverPictures{};
    pictures.cover_id = id;
    pictures.scale = scale;
    return true;
  }
  if (pictures.scale != scale) {
    // The refusal stays, since it concerns the picture itself and not the scale.
    pictures.pixmaps.clear();
    pictures.scale = scale;
    return true;
  }
  return false;
}

void take_cover_made(CoverPictures& pictures, const CoverMade& made) {
  if (made.cover_id != pictures.cover_id) return;
  if (made.refusal == CoverRefusal::Unreadable || made.refusal == CoverRefusal::TooLarge) {
    // Whatever the scale: the picture itself is refused.
    pictures.refusal = made.refusal;
    pictures.pixmaps.clear();
    return;
  }
  if (made.scale != pictures.scale) return;
  for (const CoverPixmap& p : made.pixmaps) {
    // A size already held keeps its pixmap, so overlapping jobs add no duplicates.
    if (!pictures.find(made.cover_id, p.size, made.scale)) pictures.pixmaps.push_back(p);
  }
}

}  // namespace zavrin
