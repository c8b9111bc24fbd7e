#pragma once
// The release cover's pictures as the view draws them, and what passes between the
// view, the shell and the cover worker to make them.
//
// A cover is decoded and resampled off the UI thread: the view draws what the shell
// holds for the cover (CoverPictures, in the UiState) and, for a size it lacks, the
// stand-in square and a CoverWant in its frame; the shell hands the wants to a
// worker job, whose CoverMade comes back as an event and goes into the
// CoverPictures. Decoding inside the frame that first shows a cover would stall
// that frame: at the 3000 px the stores ask for (so nearly every release) that is
// 40–80 ms, and several hundred for a 10000 px cover, exactly while the release's
// reveal animation runs.
#include <cstdint>
#include <memory>
#include <vector>

#include "cover/decode.h"
#include "render/scene.h"

namespace zavrin {

// One rendering of a cover: its side in device pixels, grey or in colour.
struct CoverSize {
  std::uint32_t side = 0;
  bool greyscale = false;
  friend bool operator==(const CoverSize&, const CoverSize&) = default;
};

// A size the view drew the stand-in for because its pixmap is not made yet.
struct CoverWant {
  std::uint64_t cover_id = 0;
  CoverSize size;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // the cover's picture bytes
};

struct CoverPixmap {
  CoverSize size;
  PixmapRef pixmap;  // size.side × size.side
};

// What one cover job made at `scale`: the pixmaps of the sizes it was asked for,
// or why the cover shows no picture.
struct CoverMade {
  std::uint64_t cover_id = 0;
  double scale = 0;
  CoverRefusal refusal = CoverRefusal::None;
  // The decoded picture, kept by the shell for the sizes asked for later; nothing on
  // the UI thread reads its pixels.
  std::shared_ptr<const CoverImage> image;
  std::vector<CoverPixmap> pixmaps;
};

// The pixmaps of one cover made for one scale, or its refusal. A new cover id or a
// new scale starts it afresh (aim_cover_pictures); it is never emptied otherwise.
struct CoverPictures {
  std::uint64_t cover_id = 0;  // 0: none yet (no cover has id 0)
  double scale = 0;
  CoverRefusal refusal = CoverRefusal::None;  // Unreadable or TooLarge: no picture will come
  std::vector<CoverPixmap> pixmaps;

  // The pixmap of cover `id` at `size` made for `at_scale`; null when it is not made.
  PixmapRef find(std::uint64_t id, CoverSize size, double at_scale) const;
  // Cover `id` is known to have no picture.
  bool refused(std::uint64_t id) const;
};

// Points `pictures` at cover `id` drawn at `scale`: another cover forgets everything
// (the old pixmaps are released), another scale forgets the pixmaps only. True when
// anything was forgotten.
bool aim_cover_pictures(CoverPictures& pictures, std::uint64_t id, double scale);

// Adds what a job made, when it is of the cover and the scale `pictures` is aimed at
// (anything else is an older job's, and dropped).
void take_cover_made(CoverPictures& pictures, const CoverMade& made);

}  // namespace zavrin
