#pragma once
// A whole regular file mapped read-only into memory: for checks that need every
// byte at once (a signature over a large file) without copying it onto the heap.
#include <cstddef>
#include <filesystem>
#include <span>

#include "platform/files.h"
#include "platform/result.h"

namespace zavrin {

class MappedFile {
 public:
  // Maps `path` (a regular file; a link in its place is refused). An empty file
  // maps to an empty span.
  static Result<MappedFile, IoError> open(const std::filesystem::path& path);
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::span<const unsigned char> bytes() const { return {data_, size_}; }

 private:
  MappedFile(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace zavrin
