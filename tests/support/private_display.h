#pragma once
// A private X server with its own window manager for one test process, so pointer
// scripts and screen reads never meet another test's windows. Falls back to the
// session's $DISPLAY when Xvfb is missing.
//
// Xvfb picks a free display number itself and writes it to a pipe once it takes
// connections (-displayfd), so tests started together never race for a number.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "support/wait.h"

extern char** environ;

namespace zavrin::testing_display {

class PrivateDisplay {
 public:
  // `screen`: the server's screen, width x height x depth.
  explicit PrivateDisplay(const std::string& screen = "1920x1080x24") {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    // The server writes to this descriptor; in the child it is a copy without
    // close-on-exec, so no other process started meanwhile holds the pipe open.
    const int server_fd = pipe_fds[1] == 3 ? 4 : 3;
    const std::string fd_text = std::to_string(server_fd);
    x_pid_ = spawn({"Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp"},
                   pipe_fds[1], server_fd);
    ::close(pipe_fds[1]);
    const std::string number = x_pid_ > 0 ? read_line(pipe_fds[0]) : "";
    ::close(pipe_fds[0]);
    if (number.empty()) {  // the server failed to start or never answered
      stop(x_pid_);
      x_pid_ = 0;
      return;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    // Windows made before the manager runs would go unmanaged (no moves, no
    // maximising): wait until it has taken the screen. It now and then fails to
    // connect while the server is busy with another client (the checks here are
    // clients too) and ends at once: it is started again then.
    for (int attempt = 0; attempt < 5; ++attempt) {
      wm_pid_ = spawn({"openbox"});
      if (wm_pid_ <= 0) break;
      test::wait_until([&] { return window_manager_running() || ended(wm_pid_); }, std::chrono::seconds(20),
                       std::chrono::milliseconds(10));
      if (wm_pid_ > 0) break;
    }
  }
  ~PrivateDisplay() {
    stop(wm_pid_);
    stop(x_pid_);
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  bool available() const { return std::getenv("DISPLAY") != nullptr; }
  // Whether the display is this process's own (safe to change its settings).
  bool own() const { return x_pid_ > 0; }

 private:
  // A window manager announces itself on the root window (_NET_SUPPORTING_WM_CHECK)
  // as it starts, and gives the work area (_NET_WORKAREA) once it has set the screen
  // up: a window mapped between the two may go unmanaged.
  static bool window_manager_running() {
    return std::system("xprop -root _NET_WORKAREA 2>/dev/null | grep -q '= '") == 0;
  }

  // Whether the child `pid` has ended; it is reaped then (and forgotten by the caller).
  static bool ended(pid_t& pid) {
    if (::waitpid(pid, nullptr, WNOHANG) != pid) return false;
    pid = 0;
    return true;
  }

  // Starts `args` with its output thrown away; `pass_fd`, when given, is handed to
  // the child as descriptor `as_fd`.
  static pid_t spawn(std::initializer_list<const char*> args, int pass_fd = -1, int as_fd = -1) {
    std::vector<char*> argv;
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (pass_fd >= 0) posix_spawn_file_actions_adddup2(&fa, pass_fd, as_fd);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : 0;
  }

  // The display number the server writes, up to its newline; empty when the pipe
  // closes first or nothing comes within 30 seconds.
  static std::string read_line(int fd) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (text.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "";
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return "";
      char buf[16];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return "";
      text.append(buf, static_cast<std::size_t>(n));
    }
    text.erase(text.find('\n'));
    return text.find_first_not_of("0123456789") == std::string::npos ? text : "";
  }

  // Asks `pid` to end and waits for it; one still there after 3 seconds is killed
  // (openbox has been seen to miss a SIGTERM and wait on forever).
  static void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
      const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
      if (done == pid || (done < 0 && errno != EINTR)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }

  pid_t x_pid_ = 0, wm_pid_ = 0;
};

}  // namespace zavrin::testing_display
