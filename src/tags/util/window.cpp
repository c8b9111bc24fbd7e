#include "tags/util/window.h"

#include <algorithm>

#include "tags/util/io.h"

namespace zavrin {

ReadWindow::ReadWindow(const File& file, std::uint64_t file_size, std::uint64_t end,
                       std::vector<std::uint8_t>& scratch, std::size_t window, std::size_t refill)
    : file_(file), limit_(std::min(file_size, end)), scratch_(scratch), window_(window), refill_(refill) {}

Result<std::span<const std::uint8_t>, IoError> ReadWindow::read(std::uint64_t offset, std::uint64_t count) {
  if (offset >= limit_) return std::span<const std::uint8_t>{};
  const std::uint64_t n = std::min(count, limit_ - offset);
  if (offset >= start_ && n <= have_ && offset - start_ <= have_ - n)
    return std::span<const std::uint8_t>(scratch_.data() + (offset - start_), static_cast<std::size_t>(n));
  have_ = 0;
  auto got = read_at_reusing(file_, limit_, offset, std::max<std::uint64_t>(n, window_), scratch_);
  if (!got) return err(got.error());
  window_ = refill_;
  start_ = offset;
  have_ = got->size();
  return got->first(static_cast<std::size_t>(std::min<std::uint64_t>(n, got->size())));
}

}  // namespace zavrin
