// The hand-over between a second start and the running copy: the message, the
// socket's checks, the lock, and which arguments are opened.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "ui/events.h"
#include "app/handover.h"
#include "platform/instance.h"

namespace zavrin {
namespace {

TEST(Handover, SplittingTheText) {
  struct Case {
    std::string text;
    std::vector<std::string> segments;
  };
  const std::vector<Case> cases = {
      {"", {""}},
      {"/a", {"/a"}},
      {"/a\n/b", {"/a", "/b"}},
      {"/a\n\n/b\n", {"/a", "", "/b", ""}},
      {"bad\xff\xfe", {"bad\xEF\xBF\xBD\xEF\xBF\xBD"}},
      {"caf\xc3\xa9", {"caf\xc3\xa9"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_handover_text(c.text), c.segments) << c.text;
  // An argument holding a line feed arrives as two.
  EXPECT_EQ(split_handover_text(join_handover_args({"one\ntwo", "three"})), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(join_handover_args({}), "");
}

TEST(Handover, ArgumentsAreMadeAbsoluteAgainstTheSecondStartsFolder) {
  EXPECT_EQ(absolute_args({"album", "/abs/x.wav", "./sub/../y.flac", ""}, "/home/me"),
            (std::vector<std::string>{"/home/me/album", "/abs/x.wav", "/home/me/y.flac", ""}));
}

class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() /
            ("zavrin-handover-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  static inline int counter_ = 0;
};

TEST(Handover, OnlyExistingFilesAndFoldersAreOpened) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "album");
  std::ofstream(dir.path() / "song.wav") << "x";
  std::filesystem::create_symlink(dir.path() / "song.wav", dir.path() / "link.wav");
  std::filesystem::create_symlink(dir.path() / "gone.wav", dir.path() / "dangling.wav");
  std::vector<std::string> args{(dir.path() / "album").string(), (dir.path() / "missing.wav").string(), "",
                                (dir.path() / "song.wav").string(), (dir.path() / "link.wav").string(),
                                (dir.path() / "dangling.wav").string()};
  std::vector<std::filesystem::path> found;
  std::size_t next = 0;
  while (auto p = first_existing_path(args, &next)) found.push_back(*p);
  EXPECT_EQ(found, (std::vector<std::filesystem::path>{dir.path() / "album", dir.path() / "song.wav", dir.path() / "link.wav"}));

  EventSender sender = EventSender::make_channel([] { return true; });
  register_handover_receiver(sender);
  receive_handover_text(join_handover_args(args));
  receive_handover_text("");  // a second start without arguments
  auto first = sender.take();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(std::get<UserEvent::OpenPaths>(first->v).paths.size(), 3u);
  auto second = sender.take();
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(std::get<UserEvent::OpenPaths>(second->v).paths.empty());
  sender.close();
  receive_handover_text(args[0]);  // after the loop ended: dropped, no crash
}

// Sets XDG_RUNTIME_DIR to a folder of the test's own for the lifetime of the object.
class RuntimeDir {
 public:
  RuntimeDir() {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  ~RuntimeDir() {
    if (old_) {
      ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  std::filesystem::path socket(const std::string& id) const { return dir_.path() / (id + ".sock"); }

 private:
  TempDir dir_;
  std::optional<std::string> old_;
};

TEST(Instance, TheLockIsHeldByTheFirstCopyOnly) {
  RuntimeDir rt;
  auto first = acquire_instance_lock("test.lock.one");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_TRUE(first.value());
  auto second = acquire_instance_lock("test.lock.one");
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(second.value());
  auto other = acquire_instance_lock("test.lock.two");
  ASSERT_TRUE(other.ok());
  EXPECT_TRUE(other.value());
}

TEST(Instance, FrameLayoutAndSizeCap) {
  auto f = handover_frame("ab");
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(*f, std::string("ZVRN\0\0\0\x02" "ab", 10));
  EXPECT_TRUE(handover_frame(std::string(handover_max_bytes, 'x')).has_value());
  EXPECT_FALSE(handover_frame(std::string(handover_max_bytes + 1, 'x')).has_value());
}

// Connects to the socket, sends raw bytes and returns the answer byte (-1: none).
int raw_exchange(const std::filesystem::path& sock, const std::string& bytes, int wait_ms) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, sock.c_str(), sizeof a.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -2;
  }
  if (!bytes.empty()) (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  timeval tv{wait_ms / 1000, (wait_ms % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char c = 0;
  ssize_t n = ::recv(fd, &c, 1, 0);
  ::close(fd);
  return n == 1 ? c : -1;
}

TEST(Instance, ListenerTakesGoodFramesAndClosesOnBadOnes) {
  RuntimeDir rt;
  const std::string id = "test.listen";
  std::mutex m;
  std::vector<std::string> got;
  ASSERT_TRUE(start_handover_listener(id, [&](std::string text) {
    std::lock_guard<std::mutex> g(m);
    got.push_back(std::move(text));
  }));
  EXPECT_TRUE(send_handover(id, "/a\n/b", 5, 20));
  EXPECT_EQ(raw_exchange(rt.socket(id), std::string("XXXX\0\0\0\x01z", 9), 3000), -1) << "a wrong tag was answered";
  std::string big("ZVRN");
  big += std::string("\x00\x10\x00\x01", 4);  // 1 MiB + 1
  EXPECT_EQ(raw_exchange(rt.socket(id), big, 3000), -1) << "an oversized frame was answered";
  // A peer that sends half a frame and stalls is given up after the read time-out,
  // and the next start is served.
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(raw_exchange(rt.socket(id), std::string("ZVRN\0\0\0\x09" "ab", 10), 5000), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
  EXPECT_TRUE(send_handover(id, "", 5, 20));
  std::lock_guard<std::mutex> g(m);
  EXPECT_EQ(got, (std::vector<std::string>{"/a\n/b", ""}));
  EXPECT_EQ(std::filesystem::status(rt.socket(id)).permissions() & std::filesystem::perms::group_all,
            std::filesystem::perms::none);
}

TEST(Instance, AnotherUserCannotHandOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  RuntimeDir rt;
  const std::string id = "test.other.user";
  std::atomic<int> received{0};
  ASSERT_TRUE(start_handover_listener(id, [&](std::string) { received += 1; }));
  // The runtime folder is ours alone, so another user must not reach the socket; the
  // listener also checks the peer's user id.
  std::filesystem::permissions(rt.socket(id).parent_path(), std::filesystem::perms::all);
  std::filesystem::permissions(rt.socket(id), std::filesystem::perms::all);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int answer = raw_exchange(rt.socket(id), *handover_frame("/etc"), 3000);
    ::_exit(answer == 1 ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a hand-over from another user was answered";
  EXPECT_EQ(received.load(), 0);
  EXPECT_TRUE(send_handover(id, "/mine", 3, 20));
  EXPECT_EQ(received.load(), 1);
}

TEST(Instance, NoRunningCopyMeansNoAnswer) {
  RuntimeDir rt;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(send_handover("test.nobody", "/a", 3, 50));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
}

TEST(Instance, RuntimeFolderMustBeOurs) {
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::unsetenv("XDG_RUNTIME_DIR");
  const std::string id = "test.rt." + std::to_string(::getpid());
  const std::filesystem::path expected = "/tmp/" + id + "-" + std::to_string(::getuid());
  std::filesystem::remove_all(expected);
  auto dir = runtime_dir(id);
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(dir.value(), expected);
  EXPECT_EQ(std::filesystem::status(expected).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  std::filesystem::permissions(expected, std::filesystem::perms::all);  // now others could write in it
  EXPECT_FALSE(runtime_dir(id).ok());
  std::filesystem::remove_all(expected);
  std::filesystem::create_directories("/tmp/" + id + "-target");
  std::filesystem::create_symlink("/tmp/" + id + "-target", expected);
  EXPECT_FALSE(runtime_dir(id).ok()) << "a link was accepted as the runtime folder";
  std::filesystem::remove(expected);
  std::filesystem::remove_all("/tmp/" + id + "-target");
  if (saved) ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
}

}  // namespace
}  // namespace zavrin
