#pragma once
// Files as the program needs them: reading at offsets, creating new files that
// never replace or follow anything, flushing to disk and replacing by rename.
// Every error keeps the OS error number so callers can classify it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/result.h"

namespace zavrin {

struct IoError {
  int code = 0;         // errno value; 0 when the failure has no OS error
  std::string message;  // short English text, e.g. "No such file or directory"
  // Where only a message is wanted (a save's plan, a download), an I/O error passes
  // on as its text, the way TRY returns it.
  explicit operator std::string() && { return std::move(message); }
  explicit operator std::string() const& { return message; }
};

struct FileInfo {
  std::uint64_t size = 0;
  std::int64_t mtime_sec = 0;   // modification time, seconds since 1970
  std::int64_t mtime_nsec = 0;  // and its nanoseconds
  std::uint32_t mode = 0;       // permission bits (07777)
  bool regular = false;
  bool directory = false;
  bool symlink = false;  // only set by stat_path(..., follow_links = false)
  std::uint64_t device = 0;  // the file system holding it
  std::uint64_t inode = 0;   // the file within it: device and inode name one file
  std::uint32_t owner = 0;   // user id
  bool writable_by_mode() const { return (mode & 0222) != 0; }
  // Modification time in milliseconds since 1970, with sub-millisecond precision.
  double modified_ms() const {
    return static_cast<double>(mtime_sec) * 1000.0 + static_cast<double>(mtime_nsec) / 1e6;
  }
};

IoError io_error_from_errno(int code);

// An open file descriptor, closed with the object.
class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens an existing file for reading (without blocking on a FIFO: callers read
  // only regular files through it). With follow_links false a link at the path is
  // refused (ELOOP) rather than followed.
  static Result<File, IoError> open_read(const std::filesystem::path& path, bool follow_links = true);
  // Opens an existing file for reading and writing (never creates it).
  static Result<File, IoError> open_read_write(const std::filesystem::path& path);
  // Opens a file for appending, creating it (with `mode`) when missing; a link at
  // the path is refused (ELOOP) and a FIFO is not waited on. The caller checks
  // with info() that it is a regular file before writing.
  static Result<File, IoError> open_append(const std::filesystem::path& path, std::uint32_t mode = 0600);
  // Creates a file that must not exist yet (O_EXCL); a link in its place is refused.
  static Result<File, IoError> create_new(const std::filesystem::path& path, std::uint32_t mode = 0600);

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Reads up to `length` bytes at `offset`; fewer only at the end of the file.
  Result<std::size_t, IoError> read_at(std::uint64_t offset, void* buffer, std::size_t length) const;
  // Writes all bytes at the current position.
  Status<IoError> write_all(const void* data, std::size_t length);
  Status<IoError> write_all(std::string_view data) { return write_all(data.data(), data.size()); }
  // Empties the file and moves to its start.
  Status<IoError> truncate_all();
  Result<FileInfo, IoError> info() const;
  // Asks the system to start reading `length` bytes at `offset` into memory without
  // waiting for them, so that a later read finds them there. Only a hint: nothing is
  // reported when it is not taken.
  void read_soon(std::uint64_t offset, std::uint64_t length) const;
  Status<IoError> set_mode(std::uint32_t mode);
  Status<IoError> sync();
  Status<IoError> close();

 private:
  int fd_ = -1;
};

Result<FileInfo, IoError> stat_path(const std::filesystem::path& path, bool follow_links = true);
// Renames `from` over `to` (replacing it atomically on the same file system).
Status<IoError> rename_replace(const std::filesystem::path& from, const std::filesystem::path& to);
// Trades the files at `a` and `b` in one atomic step (both must exist, on the same
// file system). Fails with EINVAL, ENOSYS or EOPNOTSUPP where the file system cannot
// (exchange_unsupported).
Status<IoError> exchange_paths(const std::filesystem::path& a, const std::filesystem::path& b);
bool exchange_unsupported(const IoError& error);
// Flushes a folder's entries (after a rename into it) to disk.
Status<IoError> sync_dir(const std::filesystem::path& dir);
Status<IoError> remove_file(const std::filesystem::path& path);
// Creates the folder and every missing one above it, each 0700: the folders the
// program makes are the user's alone. Folders that exist are left as they are.
Status<IoError> create_dirs(const std::filesystem::path& path);
// Reads a whole (small) file without blocking: only a regular file (by fstat after
// the open, so a FIFO or a device never stalls or floods the reader) of at most
// `limit` bytes. With follow_links false a link at the path is refused.
Result<std::string, IoError> read_whole_file(const std::filesystem::path& path, std::uint64_t limit = 64u << 20,
                                             bool follow_links = true);
// Why read_whole_file refused a file, for the log: "it is a link", "it is not a
// regular file", "it is larger than N bytes", else the system's own text.
std::string read_refusal_text(const IoError& error, std::uint64_t limit);

}  // namespace zavrin
