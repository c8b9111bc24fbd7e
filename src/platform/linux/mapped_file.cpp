/*
 * Maps a whole regular file read-only into memory and hands back either its owner or an IoError.
 * The type and size are checked before the mapping, and an empty file gives an object with a null
 * pointer. Moves null the source, so a mapping is released once, by the destructor or by an
 * assignment over it.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zavrin {

Result<MappedFile, IoError> MappedFile::open(const std::filesystem::path& path) {
  int fd;
  do {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here before the
    // regular-file check could refuse it.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return err(io_error_from_errno(errno));
  File file(fd);
  const FileInfo info = TRY(file.info());
  if (!info.regular) return err(IoError{EINVAL, "not a regular file"});
  // mmap refuses a length of zero, so an empty file gets no mapping.
  if (info.size == 0) return MappedFile(nullptr, 0);
  if (info.size > static_cast<std::uint64_t>(SIZE_MAX)) return err(IoError{EFBIG, "file too large"});
  const auto size = static_cast<std::size_t>(info.size);
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) return err(io_error_from_errno(errno));
  // The mapping keeps the file's pages; the descriptor is not needed for it.
  return MappedFile(static_cast<const unsigned char*>(p), size);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    if (data_) ::munmap(const_cast<unsigned char*>(data_), size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() {
  if (data_) ::munmap(const_cast<unsigned char*>(data_), size_);
}

}  // namespace zavrin
