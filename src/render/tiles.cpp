// Marking and merging the 32-px dirty tiles.
#include "render/tiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zavrin {

namespace {

// floor/ceil of a device coordinate, clamped into 0 … 2^32 − 1; NaN gives 0.
std::uint32_t clamp_device(double v) {
  // Written as a negated comparison so that NaN lands here too. Converting a negative or too large
  // double to an unsigned integer is undefined, so both ends are handled before the cast.
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

}  // namespace

// Sizes round up, so a width of 33 gives 2 columns; the sum is 64-bit because widths near the
// 32-bit limit would wrap. cells_ is sized from cols_ and rows_, so it must stay declared after
// them.
TileGrid::TileGrid(std::uint32_t width, std::uint32_t height)
    : width_(width),
      height_(height),
      cols_(static_cast<std::uint32_t>((static_cast<std::uint64_t>(width) + tile_size - 1) / tile_size)),
      rows_(static_cast<std::uint32_t>((static_cast<std::uint64_t>(height) + tile_size - 1) / tile_size)),
      cells_(static_cast<std::size_t>(cols_) * rows_, 0) {}

void TileGrid::mark(std::uint32_t col, std::uint32_t row) {
  if (col < cols_ && row < rows_) cells_[static_cast<std::size_t>(row) * cols_ + col] = 1;
}

bool TileGrid::marked(std::uint32_t col, std::uint32_t row) const {
  return col < cols_ && row < rows_ && cells_[static_cast<std::size_t>(row) * cols_ + col] != 0;
}

bool TileGrid::any() const { return std::find(cells_.begin(), cells_.end(), 1) != cells_.end(); }

std::uint32_t TileGrid::marked_count() const {
  return static_cast<std::uint32_t>(std::count(cells_.begin(), cells_.end(), 1));
}

void TileGrid::mark_bounds(const Rect& b, double s) {
  const double area = (b.x1 - b.x0) * (b.y1 - b.y0);
  // NaN compares false, so NaN bounds are skipped along with the empty ones.
  if (!(area != 0) || std::isnan(area) || cols_ == 0 || rows_ == 0) return;
  const std::uint32_t c0 = clamp_device(std::floor(b.x0 * s)) / tile_size;
  // The last column is inclusive, so an edge exactly on a tile boundary takes in the next tile: x
  // from 0 to 32 at scale 1 marks columns 0 and 1. Subtracting 1 relies on the zero-column return
  // above.
  const std::uint32_t c1 = std::min(clamp_device(std::ceil(b.x1 * s)) / tile_size, cols_ - 1);
  const std::uint32_t r0 = clamp_device(std::floor(b.y0 * s)) / tile_size;
  const std::uint32_t r1 = std::min(clamp_device(std::ceil(b.y1 * s)) / tile_size, rows_ - 1);
  // Bounds beyond the right or bottom edge leave the first index above the clamped last one, so
  // nothing is marked.
  for (std::uint32_t r = r0; r <= r1 && r < rows_; ++r)
    for (std::uint32_t c = c0; c <= c1 && c < cols_; ++c) cells_[static_cast<std::size_t>(r) * cols_ + c] = 1;
}

std::vector<DirtyRect> TileGrid::merge() const {
  std::vector<DirtyRect> out;
  for (std::uint32_t r = 0; r < rows_; ++r) {
    const std::uint32_t y = r * tile_size;
    // The last row is cut at the frame's height: with height 40, row 1 runs from 32 to 40.
    const std::uint32_t bottom = std::min(y + tile_size, height_);
    std::uint32_t c = 0;
    while (c < cols_) {
      if (!marked(c, r)) {
        ++c;
        continue;
      }
      std::uint32_t e = c;
      while (e < cols_ && marked(e, r)) ++e;
      const std::uint32_t x = c * tile_size;
      const std::uint32_t w = std::min(e * tile_size, width_) - x;
      // Needs the same x and width and a bottom edge touching this row. Columns 1 and 2 marked in
      // rows 0 and 1 become one rectangle at x 32, y 0, 64 wide and 64 high.
      auto grow = std::find_if(out.begin(), out.end(),
                               [&](const DirtyRect& d) { return d.x == x && d.w == w && d.y + d.h == y; });
      if (grow != out.end()) {
        grow->h = bottom - grow->y;
      } else {
        out.push_back({x, y, w, bottom - y});
      }
      c = e;
    }
  }
  return out;
}

}  // namespace zavrin
