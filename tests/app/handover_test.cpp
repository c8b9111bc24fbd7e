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
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include "ui/events.h"
#include "app/handover.h"
#include "platform/instance.h"
#include "platform/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zavrin {
namespace {

// Runs the passing of start arguments to a running copy, from plain text functions up to real
// locks, sockets and folders. The text tests come first, then the step that turns received text
// into an event. The Instance tests work with files named after an id, such as id + ".sock" and id
// + ".lock", in a runtime folder. Most point XDG_RUNTIME_DIR at a temporary folder first, and
// since the environment belongs to the whole process, these tests must not run at the same time
// inside one process. A listener has to be started before a message can be delivered.
TEST(Handover, SplittingTheText) {
  struct Case {
    std::string text;
    std::vector<std::string> segments;
  };
  // The number of segments is the number of line feeds plus one, so the empty text gives one empty
  // segment and "/a\n\n/b\n", with three line feeds, gives four. Each byte that is not UTF-8
  // becomes its own U+FFFD (EF BF BD), while the valid pair c3 a9 passes unchanged.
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
  // No arguments join to the empty text, which splits back to one empty segment, so join followed
  // by split does not restore an empty list. Readers must therefore tolerate an empty segment.
  EXPECT_EQ(join_handover_args({}), "");
}

TEST(Handover, ArgumentsAreMadeAbsoluteAgainstTheSecondStartsFolder) {
  // "./sub/../y.flac" has its dots resolved to /home/me/y.flac, and an absolute path ignores the
  // base. The empty argument stays empty; joined to the base it would name the folder itself and
  // open it.
  EXPECT_EQ(absolute_args({"album", "/abs/x.wav", "./sub/../y.flac", ""}, "/home/me"),
            (std::vector<std::string>{"/home/me/album", "/abs/x.wav", "/home/me/y.flac", ""}));
}

using test::TempDir;

TEST(Handover, OnlyExistingFilesAndFoldersAreOpened) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "album");
  std::ofstream(dir.path() / "song.wav") << "x";
  std::filesystem::create_symlink(dir.path() / "song.wav", dir.path() / "link.wav");
  // The link's target is not created, so the name is present in the folder but leads to nothing.
  // It must be skipped, while link.wav, whose target exists, is kept.
  std::filesystem::create_symlink(dir.path() / "gone.wav", dir.path() / "dangling.wav");
  std::vector<std::string> args{(dir.path() / "album").string(), (dir.path() / "missing.wav").string(), "",
                                (dir.path() / "song.wav").string(), (dir.path() / "link.wav").string(),
                                (dir.path() / "dangling.wav").string()};
  std::vector<std::filesystem::path> found;
  // The cursor is carried from call to call, so each call resumes after the previous hit. The loop
  // ends when no existing path is left: six arguments yield three hits.
  std::size_t next = 0;
  while (auto p = first_existing_path(args, &next)) found.push_back(*p);
  // Results keep the order of the arguments, and link.wav is returned under its own name, not as
  // song.wav.
  EXPECT_EQ(found, (std::vector<std::filesystem::path>{dir.path() / "album", dir.path() / "song.wav", dir.path() / "link.wav"}));

  EventSender sender = EventSender::make_channel([] { return true; });
  // receive_handover_text takes no sender, so it reaches the queue through the one registered
  // here. Registration has to come before the first text.
  register_handover_receiver(sender);
  receive_handover_text(join_handover_args(args));
  receive_handover_text("");  // a second start without arguments
  auto first = sender.take();
  ASSERT_TRUE(first.has_value());
  // The same six arguments pass through the joined text and the existence check, leaving album,
  // song.wav and link.wav.
  EXPECT_EQ(std::get<UserEvent::OpenPaths>(first->v).paths.size(), 3u);
  auto second = sender.take();
  ASSERT_TRUE(second.has_value());
  // A text without paths still produces an event, so the running copy learns of the second start
  // even when there is nothing to open.
  EXPECT_TRUE(std::get<UserEvent::OpenPaths>(second->v).paths.empty());
  sender.close();
  receive_handover_text(args[0]);  // after the loop ended: dropped, no crash
}

// Sets XDG_RUNTIME_DIR to a folder of the test's own for the lifetime of the object.
class RuntimeDir {
 public:
  RuntimeDir() {
    // The value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned. The optional keeps a variable that was unset apart from one set to an empty value.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  // The body runs before the members are destroyed, so the variable is restored before dir_ goes
  // and does not name the temporary folder after that.
  ~RuntimeDir() {
    if (old_) {
      ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  // Must match the name the listener gives its socket. Tests also use its parent_path() to get at
  // the runtime folder.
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
  // Asking again within the same process is refused too. A lock already held is a normal result,
  // ok() with a false value; errors are kept for a lock that could not be tried.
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
  // Four tag bytes, the length as four bytes with the highest first, then the text: 4 + 4 + 2 =
  // 10. The size is passed because of the zero bytes, and the literal is split because "\x02ab"
  // would be read as one hex escape.
  EXPECT_EQ(*f, std::string("ZVRN\0\0\0\x02" "ab", 10));
  // The limit is inclusive: exactly handover_max_bytes still makes a frame, one byte more gives
  // none.
  EXPECT_TRUE(handover_frame(std::string(handover_max_bytes, 'x')).has_value());
  EXPECT_FALSE(handover_frame(std::string(handover_max_bytes + 1, 'x')).has_value());
}

// Connects to the socket, sends raw bytes and returns the answer byte (-1: none).
int raw_exchange(const std::filesystem::path& sock, const std::string& bytes, int wait_ms) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // The structure was zeroed and one byte is held back, so the path stays terminated. A path too
  // long for sun_path would be cut short.
  std::strncpy(a.sun_path, sock.c_str(), sizeof a.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    // Kept apart from -1, so a test expecting silence from a listener fails when there was no
    // connection.
    return -2;
  }
  // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE would end the
  // whole test program.
  if (!bytes.empty()) (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  timeval tv{wait_ms / 1000, (wait_ms % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char c = 0;
  ssize_t n = ::recv(fd, &c, 1, 0);
  ::close(fd);
  // A closed connection and a time-out both come out as -1. A caller that needs to tell them apart
  // has to measure the time, as the stalled-frame check does.
  return n == 1 ? c : -1;
}

TEST(Instance, ListenerTakesGoodFramesAndClosesOnBadOnes) {
  RuntimeDir rt;
  const std::string id = "test.listen";
  std::mutex m;
  std::vector<std::string> got;
  // The callback runs outside the test's thread, hence the mutex around got here and at the final
  // comparison.
  ASSERT_TRUE(start_handover_listener(id, [&](std::string text) {
    std::lock_guard<std::mutex> g(m);
    got.push_back(std::move(text));
  }));
  EXPECT_TRUE(send_handover(id, "/a\n/b", 5, 20).sent);
  // Length and payload agree (one byte, "z"), so the tag is the only thing wrong with this frame.
  EXPECT_EQ(raw_exchange(rt.socket(id), std::string("XXXX\0\0\0\x01z", 9), 3000), -1) << "a wrong tag was answered";
  std::string big("ZVRN");
  // Only the eight header bytes are sent: 0x00100001 is 1048577. The announced length alone must
  // be enough to refuse the frame.
  big += std::string("\x00\x10\x00\x01", 4);  // 1 MiB + 1
  EXPECT_EQ(raw_exchange(rt.socket(id), big, 3000), -1) << "an oversized frame was answered";
  // A peer that sends half a frame and stalls is given up after the read time-out,
  // and the next start is served.
  const auto t0 = std::chrono::steady_clock::now();
  // Announces nine bytes and sends two. The client would wait 5 s, so finishing in under 4 s shows
  // that the listener closed the connection, not that the client's own wait ran out.
  EXPECT_EQ(raw_exchange(rt.socket(id), std::string("ZVRN\0\0\0\x09" "ab", 10), 5000), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
  EXPECT_TRUE(send_handover(id, "", 5, 20).sent);
  std::lock_guard<std::mutex> g(m);
  // Only the two good frames arrive, in order, and the empty text counts as one of them.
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
  // With folder and socket both opened up, file permissions no longer stop the other user, which
  // leaves the listener's check of the peer to do it.
  std::filesystem::permissions(rt.socket(id), std::filesystem::perms::all);
  const pid_t child = ::fork();
  if (child == 0) {
    // The group has to change first, because after setuid the process may no longer change it.
    // Exit code 3 makes the test fail if the switch did not happen. _exit skips destructors, so
    // the child does not remove the parent's temporary folder.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int answer = raw_exchange(rt.socket(id), *handover_frame("/etc"), 3000);
    ::_exit(answer == 1 ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a hand-over from another user was answered";
  EXPECT_EQ(received.load(), 0);
  // Closed again: an open runtime folder is not used by our own starts either.
  std::filesystem::permissions(rt.socket(id).parent_path(), std::filesystem::perms::owner_all);
  EXPECT_TRUE(send_handover(id, "/mine", 3, 20).sent);
  // Read without waiting, so the test relies on the callback having run before the sender gets its
  // answer.
  EXPECT_EQ(received.load(), 1);
}

TEST(Instance, NoRunningCopyMeansNoAnswer) {
  RuntimeDir rt;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(send_handover("test.nobody", "/a", 3, 50).sent);
  // Three tries with 50 ms each make 150 ms, so the sender must use up its waits before it gives
  // up; a copy that is just starting gets that long to open its socket.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
}

TEST(Instance, RuntimeFolderMustBeOurs) {
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::unsetenv("XDG_RUNTIME_DIR");
  const std::string id = "test.rt." + std::to_string(::getpid());
  // The fallback is named from the id and the user id: id "test.rt.4711" and user 1000 give
  // /tmp/test.rt.4711-1000. The process id in it keeps parallel runs apart.
  const std::filesystem::path expected = "/tmp/" + id + "-" + std::to_string(::getuid());
  std::filesystem::remove_all(expected);
  auto dir = runtime_dir(id);
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(dir->dir, expected);
  EXPECT_EQ(dir->passed_over, "");
  EXPECT_EQ(std::filesystem::status(expected).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  std::filesystem::permissions(expected, std::filesystem::perms::all);  // now others could write in it
  // An existing folder is examined again on each call, and one with too wide a mode is an error;
  // its mode is not quietly corrected.
  EXPECT_FALSE(runtime_dir(id).ok());
  std::filesystem::remove_all(expected);
  std::filesystem::create_directories("/tmp/" + id + "-target");
  std::filesystem::create_symlink("/tmp/" + id + "-target", expected);
  EXPECT_FALSE(runtime_dir(id).ok()) << "a link was accepted as the runtime folder";
  std::filesystem::remove(expected);
  std::filesystem::remove_all("/tmp/" + id + "-target");
  if (saved) ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
}

// The folder $XDG_RUNTIME_DIR names is used only when it is ours alone; otherwise
// the checked fallback is, and the reason is given for the log.
TEST(Instance, AHostileRuntimeFolderIsPassedOver) {
  TempDir base;
  const std::string id = "test.rt.hostile." + std::to_string(::getpid());
  const std::filesystem::path fallback = "/tmp/" + id + "-" + std::to_string(::getuid());
  std::filesystem::remove_all(fallback);
  const auto private_dir = base.path() / "private";
  std::filesystem::create_directory(private_dir);
  // Set explicitly, because the mode of a new folder depends on the umask.
  std::filesystem::permissions(private_dir, std::filesystem::perms::owner_all);
  const auto open_dir = base.path() / "open";  // like /tmp: anyone may create the lock there
  std::filesystem::create_directory(open_dir);
  std::filesystem::permissions(open_dir, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  const auto group_dir = base.path() / "group";
  std::filesystem::create_directory(group_dir);
  // 0700 plus group write 0020 gives the 0720 expected in the reason below; a single extra bit for
  // the group is enough to refuse the folder.
  std::filesystem::permissions(group_dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_write);
  // The target is the acceptable private folder, so being a link is the only ground for refusal.
  std::filesystem::create_directory_symlink(private_dir, base.path() / "link");
  std::ofstream(base.path() / "file") << "x";
  struct Case {
    std::string value;
    std::string reason;  // empty: the folder is used
  };
  std::vector<Case> cases = {
      {private_dir.string(), ""},
      {open_dir.string(), "others can use it (mode 1777)"},
      {group_dir.string(), "others can use it (mode 0720)"},
      {(base.path() / "link").string(), "it is a link"},
      {(base.path() / "file").string(), "it is not a folder"},
      {(base.path() / "missing").string(), "No such file or directory"},
      {"run/user", "it is not an absolute path"},
  };
  if (::geteuid() == 0) {
    const auto theirs = base.path() / "theirs";
    std::filesystem::create_directory(theirs);
    std::filesystem::permissions(theirs, std::filesystem::perms::owner_all);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    cases.push_back({theirs.string(), "it belongs to user 65534"});
  }
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  for (const auto& c : cases) {
    ::setenv("XDG_RUNTIME_DIR", c.value.c_str(), 1);
    auto rt = runtime_dir(id);
    ASSERT_TRUE(rt.ok()) << c.value << ": " << rt.error();
    if (c.reason.empty()) {
      EXPECT_EQ(rt->dir, std::filesystem::path(c.value));
      EXPECT_EQ(rt->passed_over, "");
    } else {
      // Being passed over is not an error: the result is ok, with the fallback as folder and the
      // reason in passed_over. The first refused case creates the fallback and the later ones must
      // accept it again.
      EXPECT_EQ(rt->dir, fallback) << c.value;
      EXPECT_EQ(rt->passed_over, "$XDG_RUNTIME_DIR (" + c.value + ") is not a private folder of this user: " + c.reason);
    }
  }
  // The lock taken with the open folder named is the fallback's, not one anybody
  // could have made.
  ::setenv("XDG_RUNTIME_DIR", open_dir.c_str(), 1);
  auto lock = acquire_instance_lock(id);
  ASSERT_TRUE(lock.ok()) << lock.error();
  EXPECT_TRUE(lock.value());
  EXPECT_TRUE(std::filesystem::exists(fallback / (id + ".lock")));
  EXPECT_FALSE(std::filesystem::exists(open_dir / (id + ".lock")));
  if (saved) {
    ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  std::filesystem::remove_all(fallback);
}

// A lock file planted in our place is refused (the caller then runs without the
// single-copy protection and says so), and a FIFO there is not waited on.
TEST(Instance, TheLockFileMustBeAPlainFileOfOurs) {
  RuntimeDir rt;
  const std::filesystem::path dir = rt.socket("x").parent_path();
  std::ofstream(dir / "target") << "keep";
  // The target is an ordinary file in our own folder, so the link itself is what gets refused.
  std::filesystem::create_symlink(dir / "target", dir / "test.lock.link.lock");
  auto link = acquire_instance_lock("test.lock.link");
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.error(), "the lock file " + (dir / "test.lock.link.lock").string() + " is a link");

  // Opening one end of a FIFO normally blocks until the other end is opened, so a lock attempt
  // that waited would hang here.
  ASSERT_EQ(::mkfifo((dir / "test.lock.fifo.lock").c_str(), 0600), 0);
  auto fifo = acquire_instance_lock("test.lock.fifo");
  ASSERT_FALSE(fifo.ok());
  EXPECT_EQ(fifo.error(), "the lock file " + (dir / "test.lock.fifo.lock").string() + " is not a regular file");

  if (::geteuid() == 0) {
    std::ofstream(dir / "test.lock.theirs.lock") << "";
    ASSERT_EQ(::chown((dir / "test.lock.theirs.lock").c_str(), 65534, 65534), 0);
    auto theirs = acquire_instance_lock("test.lock.theirs");
    ASSERT_FALSE(theirs.ok());
    EXPECT_EQ(theirs.error(), "the lock file " + (dir / "test.lock.theirs.lock").string() + " belongs to user 65534");
  }
  std::ifstream in(dir / "target");
  std::string kept;
  in >> kept;
  // The refused link must not have been followed for writing: truncating the target would have
  // lost this word.
  EXPECT_EQ(kept, "keep");
}


// A listener of another user that stands as the running copy's socket (here put
// in place by root; a folder others can write to would let them do it themselves)
// is given nothing: the second start sees whose it is before sending.
TEST(Instance, NothingIsHandedToAnotherUsersListener) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a listener as another user (setpriv)";
  if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
  RuntimeDir rt;
  const std::string id = "test.other.listener";
  TempDir theirs;
  ASSERT_EQ(::chown(theirs.path().c_str(), 65534, 65534), 0);
  const auto their_sock = theirs.path() / "s.sock";
  const auto ready = theirs.path() / "ready";
  const auto got = theirs.path() / "got";
  // Listens as user 65534, takes one connection, writes what it was sent and answers.
  const std::string script =
      "import socket,sys\n"
      "s=socket.socket(socket.AF_UNIX);s.bind(sys.argv[1]);s.listen(1);s.settimeout(20)\n"
      "open(sys.argv[2],'w').close()\n"
      "c,_=s.accept();c.settimeout(5);data=b''\n"
      "try:\n"
      "  while True:\n"
      "    b=c.recv(4096)\n"
      "    if not b: break\n"
      "    data+=b\n"
      "    if len(data)>=8: c.send(b'\\x01')\n"
      "except Exception: pass\n"
      "open(sys.argv[3]+'.part','wb').write(data)\n"
      "import os;os.rename(sys.argv[3]+'.part',sys.argv[3])\n";
  // run_process lasts as long as the script, so it gets its own thread. Its 30 s exceed the
  // script's own limits of 20 s for a connection and 5 s for data.
  std::thread listener([&] {
    ProcessOptions o;
    o.timeout = std::chrono::seconds(30);
    (void)run_process({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3",
                       "-c", script, their_sock.string(), ready.string(), got.string()},
                      o);
  });
  // The script creates this file after listen(), so the socket exists and takes connections by the
  // time it is moved.
  ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(ready); }, std::chrono::seconds(15)))
      << "the other user's listener did not start";
  // Renaming moves only the name; the listening process stays attached and is reached under the
  // new path. The runtime folder remains ours, so the folder check does not interfere.
  std::filesystem::rename(their_sock, rt.socket(id));

  HandoverResult r = send_handover(id, "/home/me/unreleased album", 3, 20);
  EXPECT_FALSE(r.sent);
  EXPECT_EQ(r.refused, "the hand-over socket " + rt.socket(id).string() + " is not ours (user 65534 listens on it)");
  // The script writes to a ".part" file and renames it, so once this name exists its content is
  // complete.
  ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(got); }, std::chrono::seconds(15)));
  listener.join();
  std::ifstream in(got, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(data, "") << "the other user was sent the paths";
}

}  // namespace
}  // namespace zavrin
