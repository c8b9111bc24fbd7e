/*
 * Small wrappers over process, user and file-access calls that turn errno values into plain
 * answers. Where errno does not settle the question, process_running says true and user_may_write
 * returns the error.
 */
#include "platform/save_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>

namespace zavrin {

bool process_running(std::uint32_t pid) {
  // kill(0) and negative ids address process groups.
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return true;
  // Signal 0 delivers nothing and only tests the target. EPERM means the process exists but
  // belongs to someone else, so only ESRCH counts as not running.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::uint32_t effective_user_id() { return static_cast<std::uint32_t>(::geteuid()); }

Result<bool, IoError> user_may_write(const std::filesystem::path& path) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return true;
  const int code = errno;
  if (code == EACCES || code == EPERM) return false;
  // A read-only file system or a running executable says nothing about the user's permissions, so
  // neither counts as a refusal.
  if (code == EROFS || code == ETXTBSY) return true;
  return err(io_error_from_errno(code));
}

// By default SIGXFSZ ends the process; once ignored, a write past the size limit fails with EFBIG
// instead.
void ignore_file_size_signal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace zavrin
