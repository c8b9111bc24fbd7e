#pragma once
// Dirty tiles: the frame is cut into 32 × 32 device-pixel tiles; tiles under the old
// and new bounds of every changed command are marked and merged, row by row, into as
// few rectangles as runs of marked tiles allow.
#include <cstdint>
#include <vector>

#include "render/scene.h"

namespace zavrin {

inline constexpr std::uint32_t tile_size = 32;

struct DirtyRect {
  std::uint32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const DirtyRect&) const = default;
};

class TileGrid {
 public:
  TileGrid(std::uint32_t width, std::uint32_t height);
  std::uint32_t cols() const { return cols_; }
  std::uint32_t rows() const { return rows_; }
  // Marks the tiles under logical bounds `b` at scale `s`. Zero-area (or NaN) bounds
  // mark nothing; bounds right of or below the frame mark nothing; bounds left of or
  // above it reach the first column or row.
  void mark_bounds(const Rect& b, double s);
  void mark(std::uint32_t col, std::uint32_t row);
  bool marked(std::uint32_t col, std::uint32_t row) const;
  bool any() const;
  std::uint32_t marked_count() const;
  // Row by row from the top; a run that lines up exactly with a rectangle ending on
  // the row above extends that rectangle downwards.
  std::vector<DirtyRect> merge() const;

 private:
  std::uint32_t width_, height_, cols_, rows_;
  std::vector<std::uint8_t> cells_;
};

}  // namespace zavrin
