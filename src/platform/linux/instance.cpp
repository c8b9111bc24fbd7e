/*
 * Keeps one running copy per user and passes a later start's text to it. The first copy takes a
 * file lock with acquire_instance_lock and then calls start_handover_listener; a copy that finds
 * the lock held can use send_handover instead. Lock and socket lie in the same folder from
 * runtime_dir, so both sides meet there. A message is a frame of magic number, length and text,
 * answered by one byte, and each side checks that the other belongs to the same user.
 */
#include "platform/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/folders.h"
#include "platform/thread.h"

namespace zavrin {
namespace {

constexpr int read_timeout_ms = 2000;

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

Result<std::filesystem::path> socket_path(const std::string& app_id) {
  std::filesystem::path p = TRY(runtime_dir(app_id)).dir / (app_id + ".sock");
  // A path as long as the field is refused too, because the terminating zero needs the last byte.
  // address_of relies on this check when it copies without one of its own.
  if (p.native().size() >= sizeof(sockaddr_un{}.sun_path)) return err("the socket path is too long");
  return p;
}

sockaddr_un address_of(const std::filesystem::path& p) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, p.c_str(), p.native().size());
  return a;
}

void put_be32(std::string& out, std::uint32_t v) {
  // Highest byte first, so both sides agree on the layout: 258 is sent as 0, 0, 1, 2.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

std::uint32_t get_be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a peer that has gone into an error result; without it, SIGPIPE would by
    // default end the process.
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads exactly `size` bytes, giving up when the whole read takes longer than the
// deadline allows (a peer that stalls cannot hold the listener).
bool read_all(int fd, char* data, std::size_t size, std::chrono::steady_clock::time_point deadline) {
  while (size > 0) {
    // The time left is worked out anew in each round, so a peer that sends one byte at a time
    // cannot stretch the deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t n = ::recv(fd, data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void serve_connection(int fd, const std::function<void(std::string)>& receive) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) return;
  // One deadline covers header and text together.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(read_timeout_ms);
  unsigned char head[8];
  if (!read_all(fd, reinterpret_cast<char*>(head), sizeof head, deadline)) return;
  if (get_be32(head) != handover_magic) return;
  const std::uint32_t size = get_be32(head + 4);
  // The length comes from the peer, so it is checked before that much memory is set aside. Length
  // 0 is valid and hands on an empty text.
  if (size > handover_max_bytes) return;
  std::string text(size, '\0');
  if (size > 0 && !read_all(fd, text.data(), size, deadline)) return;
  // The answer goes out after receive has returned, so the sender's success means that the text
  // was taken. On the earlier returns the connection just closes and the sender counts the try as
  // failed.
  receive(std::move(text));
  const char answer = 1;
  (void)write_all(fd, &answer, 1);
}

}  // namespace

Result<RuntimeFolder> runtime_dir(const std::string& app_id) {
  RuntimeFolder out;
  // An empty variable counts as unset. One that is set but unfit is noted in passed_over, so the
  // caller can report it, and the private folder under /tmp is used instead.
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
    std::optional<std::string> fault;
    if (xdg[0] != '/') {
      fault = "it is not an absolute path";
    } else {
      fault = private_folder_fault(xdg);
    }
    if (!fault) {
      out.dir = xdg;
      return out;
    }
    out.passed_over = "$XDG_RUNTIME_DIR (" + std::string(xdg) + ") is not a private folder of this user: " + *fault;
  }
  out.dir = TRY(private_temp_dir(app_id));
  return out;
}

// True means that this process now holds the lock, false that another holder has it, and an error
// that the lock could not be tried. The kernel frees it when the process ends, even after a crash,
// so the file itself may stay behind. Call it once: a second call opens the file anew and would
// find the lock taken.
Result<bool> acquire_instance_lock(const std::string& app_id) {
  std::filesystem::path p = TRY(runtime_dir(app_id)).dir / (app_id + ".lock");
  // No link followed, no FIFO waited on; and the file must be a plain file of ours,
  // or whoever made it could hold the lock for every start.
  int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    if (errno == ELOOP) return err("the lock file " + p.string() + " is a link");
    return err(errno_text(("open " + p.string()).c_str()));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // close may change errno, so the code is saved and put back for the message.
    const int e = errno;
    ::close(fd);
    errno = e;
    return err(errno_text("fstat lock"));
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
    ::close(fd);
    return err("the lock file " + p.string() + (S_ISREG(st.st_mode) ? " belongs to user " + std::to_string(st.st_uid)
                                                                     : std::string(" is not a regular file")));
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;  // the fd stays open for the run
  const int e = errno;
  ::close(fd);
  if (e == EWOULDBLOCK) return false;
  errno = e;
  return err(errno_text("flock"));
}

std::optional<std::string> handover_frame(const std::string& text) {
  // An oversized text gives no frame, as the listener would refuse it. For "hi" the frame is 10
  // bytes: 4 of magic, the length 0, 0, 0, 2, and the text.
  if (text.size() > handover_max_bytes) return std::nullopt;
  std::string frame;
  put_be32(frame, handover_magic);
  put_be32(frame, static_cast<std::uint32_t>(text.size()));
  frame += text;
  return frame;
}

HandoverResult send_handover(const std::string& app_id, const std::string& text, int tries, int interval_ms) {
  HandoverResult result;
  auto frame = handover_frame(text);
  auto path = socket_path(app_id);
  if (!frame || !path) return result;
  const sockaddr_un addr = address_of(path.value());
  // Repeated because the other copy may hold the lock before its socket is listening. A failed
  // connection or a missing answer leads to another try after the pause; a listener of another
  // user ends the attempt at once, with the reason in refused.
  for (int i = 0; i < tries; ++i) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return result;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
      // The paths go only to a listener of our own user: another user's would read
      // them and keep this start from ever opening a window.
      ucred cred{};
      socklen_t len = sizeof cred;
      const bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0;
      if (!known || cred.uid != ::getuid()) {
        ::close(fd);
        result.refused = "the hand-over socket " + path.value().string() + " is not ours (user " +
                         (known ? std::to_string(cred.uid) : std::string("unknown")) + " listens on it)";
        return result;
      }
      bool ok = write_all(fd, frame->data(), frame->size());
      char answer = 0;
      // The running copy answers once it has taken the paths; give it time to.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      ok = ok && read_all(fd, &answer, 1, deadline) && answer == 1;
      ::close(fd);
      if (ok) {
        result.sent = true;
        return result;
      }
    } else {
      ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));
  }
  return result;
}

bool start_handover_listener(const std::string& app_id, std::function<void(std::string)> receive) {
  // Call this only while holding the instance lock: the unlink below would otherwise cut off a
  // running copy's socket.
  auto path = socket_path(app_id);
  if (!path) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_un addr = address_of(path.value());
  // We hold the instance lock, so a socket file left there is a dead copy's.
  ::unlink(path.value().c_str());
  // bind creates the socket file with the rights the umask leaves, so it is closed to others from
  // the start. The umask belongs to the whole process and is put back right after.
  const mode_t old_mask = ::umask(077);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::umask(old_mask);
  if (!bound || ::listen(fd, 8) != 0) {
    ::close(fd);
    return false;
  }
  // Connections are served one after another on this thread, and receive runs on it too, not on
  // the caller's thread. While receive is busy, further senders wait.
  return start_named_thread("handover", [fd, receive = std::move(receive)]() {
    for (;;) {
      int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        // Other errors, such as running out of descriptors, can last a while; the pause keeps the
        // loop from spinning until they pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      }
      serve_connection(c, receive);
      ::close(c);
    }
  });
}

}  // namespace zavrin
