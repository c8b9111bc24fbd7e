#pragma once
// The release cover drawn into a square of the window, and the job that makes its
// pictures: decoded once per cover id, cut to its centred square, resampled by area
// on the CPU to the square's exact device size (grey for a cover still to be
// converted), one pixmap per (size, grey).
//
// The view never decodes: a frame draws the pixmap the shell holds for the cover
// (ui/cover_pictures.h) or, until it is made, the #272727 stand-in square, and asks
// for it in its frame. make_cover_pictures runs on a worker thread. (Decoding and
// resampling inside the frame that first needs the picture, as the simplest design
// would, stalls that frame for the size of the picture: 40–80 ms for the 3000 px
// the stores ask for, far more for larger ones, during the release's reveal.)
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "cover/decode.h"
#include "render/scene.h"
#include "ui/cover_pictures.h"
#include "ui/view_frame.h"

namespace zavrin {

struct ReleaseCover;

// A JPEG cover is decoded reduced (by 2, 4 or 8) as far as its shorter side stays at
// least this: above any square the window draws (the card's 224 px at scale 4), so
// the picture looks the same, while a 3000-px cover decodes in half the time and a
// 10000-px one in a fraction of the time and memory.
inline constexpr std::uint32_t cover_decode_side = 1024;

// The largest side of a resampled cover (its pixmap side is a 16-bit number);
// a bigger square draws the stand-in.
inline constexpr std::uint32_t cover_side_limit = 65535;

// Draws the release cover into the square `rect` (logical pixels) with rounded
// corners, sharp at `scale`, grey while it is a CMYK picture that the fixes will
// convert: the pixmap `pictures` holds for it, or the #272727 rounded square (for a
// picture not made yet, which is then asked for in frame.cover_wants, and for one
// that does not decode or is too large). A square narrower than one device pixel
// draws and asks for nothing.
void draw_cover(const CoverPictures& pictures, ViewFrame& frame, const ReleaseCover& cover, Rect rect, double scale);

// The work of one cover job: the picture `bytes` of cover `cover_id` decoded (unless
// an earlier job's `image` is handed in) and resampled to each of `sizes`.
struct CoverJob {
  std::uint64_t cover_id = 0;
  double scale = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::shared_ptr<const CoverImage> image;
  std::vector<CoverSize> sizes;
  // Raised by the shell once a newer cover makes this job's work useless.
  std::shared_ptr<const std::atomic<bool>> cancel;
};

// Runs `job`; a cancelled job stops at the next row or size and makes nothing.
CoverMade make_cover_pictures(const CoverJob& job);

// The centred square of `image` resampled to side × side by area weights: Cairo
// ARGB32 words (alpha premultiplied), rows from the top. Grey: the luma of each
// pixel, times 0.8, in all three colours.
std::vector<std::uint32_t> resample_cover(const CoverImage& image, std::uint32_t side, bool greyscale);

}  // namespace zavrin
