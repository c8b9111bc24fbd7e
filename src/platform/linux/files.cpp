/*
 * Wraps the Linux file calls so that failures come back as IoError values holding the errno code
 * and its text. File owns one descriptor and closes it when it is destroyed or assigned over; the
 * open functions share open_with, which sets the common flags. The free functions work on paths,
 * and read_whole_file combines both layers to read a regular file up to a size limit.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace zavrin {

IoError io_error_from_errno(int code) {
  return IoError{code, std::generic_category().message(code)};
}

namespace {
// Has to run straight after the failed call, before anything else can change errno.
Err<IoError> last_error() { return err(io_error_from_errno(errno)); }

FileInfo info_from_stat(const struct stat& st) {
  FileInfo fi;
  fi.size = static_cast<std::uint64_t>(st.st_size);
  fi.mtime_sec = st.st_mtim.tv_sec;
  fi.mtime_nsec = st.st_mtim.tv_nsec;
  fi.mode = st.st_mode & 07777;
  fi.regular = S_ISREG(st.st_mode);
  fi.directory = S_ISDIR(st.st_mode);
  // Can be true only for data from lstat, because stat and fstat on these handles describe what a
  // link leads to.
  fi.symlink = S_ISLNK(st.st_mode);
  fi.device = static_cast<std::uint64_t>(st.st_dev);
  fi.inode = static_cast<std::uint64_t>(st.st_ino);
  fi.owner = static_cast<std::uint32_t>(st.st_uid);
  return fi;
}

Result<File, IoError> open_with(const std::filesystem::path& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    // O_CLOEXEC is added here for each open, so that programs started later do not inherit the
    // descriptor. The mode counts only when the flags create a file.
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return last_error();
  return File(fd);
}
}  // namespace

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before the new one is taken over, and the source is set
    // to -1 so that its destructor leaves the descriptor alone. Without the self check, assigning
    // a File to itself would close it.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

Result<File, IoError> File::open_read(const std::filesystem::path& path, bool follow_links) {
  // O_NONBLOCK keeps a FIFO from blocking the open; reads of regular files
  // ignore it, and nothing else is read through this handle.
  return open_with(path, O_RDONLY | O_NONBLOCK | (follow_links ? 0 : O_NOFOLLOW));
}

Result<File, IoError> File::open_read_write(const std::filesystem::path& path) {
  return open_with(path, O_RDWR | O_NONBLOCK);
}

Result<File, IoError> File::open_append(const std::filesystem::path& path, std::uint32_t mode) {
  return open_with(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK, static_cast<mode_t>(mode));
}

Result<File, IoError> File::create_new(const std::filesystem::path& path, std::uint32_t mode) {
  // O_EXCL makes this fail with EEXIST if the name is taken, even by a dangling link, so an
  // existing file is not overwritten.
  return open_with(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, static_cast<mode_t>(mode));
}

// Keeps reading until length is reached or the file ends, so a result below length means end of
// file: 10 bytes asked for at offset 95 of a 100-byte file return 5. pread leaves the file
// position where it was.
Result<std::size_t, IoError> File::read_at(std::uint64_t offset, void* buffer, std::size_t length) const {
  std::size_t done = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (done < length) {
    ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Status<IoError> File::write_all(const void* data, std::size_t length) {
  const auto* in = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < length) {
    // One write may take only part of the data; the loop goes on from what was accepted. After an
    // error, the part already written stays in the file.
    ssize_t n = ::write(fd_, in + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    // A write that accepts nothing would loop forever.
    if (n == 0) return err(IoError{0, "failed to write whole buffer"});
    done += static_cast<std::size_t>(n);
  }
  return Ok{};
}

Status<IoError> File::truncate_all() {
  if (::ftruncate(fd_, 0) != 0) return last_error();
  // Cutting the file does not move the position. Without the seek, the next write would start at
  // the old offset and leave a gap of zeros before it.
  if (::lseek(fd_, 0, SEEK_SET) < 0) return last_error();
  return Ok{};
}

Result<FileInfo, IoError> File::info() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return last_error();
  return info_from_stat(st);
}

Status<IoError> File::set_mode(std::uint32_t mode) {
  if (::fchmod(fd_, static_cast<mode_t>(mode & 07777)) != 0) return last_error();
  return Ok{};
}

void File::read_soon(std::uint64_t offset, std::uint64_t length) const {
  // Only a hint to the page cache, so its result is ignored. Length 0 is skipped because the
  // system call takes it to mean up to the end of the file.
  if (fd_ < 0 || length == 0) return;
  (void)::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
}

Status<IoError> File::sync() {
  if (::fsync(fd_) != 0) return last_error();
  return Ok{};
}

Status<IoError> File::close() {
  if (fd_ < 0) return Ok{};
  int fd = fd_;
  // Cleared before the call, so the destructor cannot close the same number again, when it may
  // already belong to another file. For that reason EINTR is not retried either: Linux has
  // released the descriptor by then.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return last_error();
  return Ok{};
}

Result<FileInfo, IoError> stat_path(const std::filesystem::path& path, bool follow_links) {
  struct stat st {};
  int rc = follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) return last_error();
  return info_from_stat(st);
}

Status<IoError> rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Replaces an existing target in one step, but works only within one file system.
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return Ok{};
}

Status<IoError> exchange_paths(const std::filesystem::path& a, const std::filesystem::path& b) {
  // Swaps the two names in one step; both have to exist.
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) return last_error();
  return Ok{};
}

bool exchange_unsupported(const IoError& error) {
  // The codes for a kernel or file system that lacks the swap, so a caller can tell this from a
  // real failure and choose another way.
  return error.code == EINVAL || error.code == ENOSYS || error.code == EOPNOTSUPP;
}

Status<IoError> sync_dir(const std::filesystem::path& dir) {
  // Syncing the folder makes a rename or a new name in it last through a power loss. The parent of
  // a bare file name is an empty path, which stands for the working folder here.
  File d = TRY(open_with(dir.empty() ? std::filesystem::path(".") : dir, O_RDONLY | O_DIRECTORY));
  return d.sync();
}

Status<IoError> remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return last_error();
  return Ok{};
}

Status<IoError> create_dirs(const std::filesystem::path& path) {
  if (path.empty()) return Ok{};
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Ok{};
    return err(io_error_from_errno(ENOTDIR));
  }
  const std::filesystem::path parent = path.parent_path();
  // The root is its own parent, so the comparison ends the recursion there. For a/b/c with only a
  // present, b is made first, then c.
  if (!parent.empty() && parent != path) {
    if (auto made = create_dirs(parent); !made) return made;
  }
  // EEXIST is no error yet, as another process may have made the folder since the first check; the
  // stat after it decides.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return last_error();
  // Made meanwhile by someone else, or there as something else.
  if (::stat(path.c_str(), &st) != 0) return last_error();
  if (!S_ISDIR(st.st_mode)) return err(io_error_from_errno(ENOTDIR));
  return Ok{};
}

Result<std::string, IoError> read_whole_file(const std::filesystem::path& path, std::uint64_t limit,
                                             bool follow_links) {
  const File f = TRY(File::open_read(path, follow_links));
  const FileInfo fi = TRY(f.info());
  if (!fi.regular) return err(IoError{EINVAL, "not a regular file"});
  // Checked before the memory is allocated; a file of exactly limit bytes is still accepted.
  if (fi.size > limit) return err(IoError{EFBIG, "file too large"});
  std::string data(static_cast<std::size_t>(fi.size), '\0');
  // The file may have shrunk since its size was taken, so the text is cut to what was read. Bytes
  // added meanwhile are not read, which keeps the limit.
  data.resize(TRY(f.read_at(0, data.data(), data.size())));
  return data;
}

// Matches the codes read_whole_file gives: ELOOP comes from opening a link with follow_links off,
// EINVAL and EFBIG from its own checks.
std::string read_refusal_text(const IoError& error, std::uint64_t limit) {
  switch (error.code) {
    case ELOOP: return "it is a link";
    case EINVAL: return "it is not a regular file";
    case EFBIG: return "it is larger than " + std::to_string(limit) + " bytes";
    default: return error.message;
  }
}

}  // namespace zavrin
