#pragma once
// Small reads close to each other served from one larger read: metadata walks ask
// for a few bytes at a time (block and frame headers), and every read_at is a
// system call.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"

namespace zavrin {

class ReadWindow {
 public:
  // Reads go through `scratch` (kept by the caller between songs) and never ask the
  // file for bytes at or past `end` (a reader's own limit, e.g. the end of a tag).
  // The first read takes `window` bytes, later ones (after a jump past a large
  // block, say) a smaller `refill`.
  ReadWindow(const File& file, std::uint64_t file_size, std::uint64_t end, std::vector<std::uint8_t>& scratch,
             std::size_t window = 4096, std::size_t refill = 4096);

  // The bytes read_at(file, file_size, offset, count) would give, cut at `end` as
  // well. The view is valid until the next call.
  Result<std::span<const std::uint8_t>, IoError> read(std::uint64_t offset, std::uint64_t count);

 private:
  const File& file_;
  std::uint64_t limit_;  // min(file size, end)
  std::vector<std::uint8_t>& scratch_;
  std::size_t window_;
  std::size_t refill_;
  std::uint64_t start_ = 0;
  std::size_t have_ = 0;
};

}  // namespace zavrin
