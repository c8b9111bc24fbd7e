#pragma once
// A private X server with its own window manager for one test process, so pointer
// scripts and screen reads never meet another test's windows. Falls back to the
// session's $DISPLAY when Xvfb is missing.
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <initializer_list>
#include <thread>
#include <vector>

extern char** environ;

namespace zavrin::testing_display {

class PrivateDisplay {
 public:
  PrivateDisplay() {
    // Numbers spread by process id, so tests started together rarely collide.
    for (int k = 0; k < 100 && x_pid_ <= 0; ++k) {
      const int n = 160 + (static_cast<int>(::getpid()) + k) % 100;
      if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
          std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
        continue;
      const std::string disp = ":" + std::to_string(n);
      x_pid_ = spawn({"Xvfb", disp.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
      if (x_pid_ <= 0) return;
      bool up = false;
      for (int i = 0; i < 100 && !up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        up = std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n));
        int status = 0;
        if (!up && waitpid(x_pid_, &status, WNOHANG) == x_pid_) {  // lost a race for the number
          x_pid_ = 0;
          break;
        }
      }
      if (!up) continue;
      // Another test may have taken the same number a moment earlier: then our
      // server gives up and the socket is the other one's.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      int status = 0;
      if (waitpid(x_pid_, &status, WNOHANG) == x_pid_) {
        x_pid_ = 0;
        continue;
      }
      ::setenv("DISPLAY", disp.c_str(), 1);
      wm_pid_ = spawn({"openbox"});
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
  }
  ~PrivateDisplay() {
    for (pid_t p : {wm_pid_, x_pid_}) {
      if (p > 0) {
        ::kill(p, SIGTERM);
        ::waitpid(p, nullptr, 0);
      }
    }
  }
  bool available() const { return std::getenv("DISPLAY") != nullptr; }
  // Whether the display is this process's own (safe to change its settings).
  bool own() const { return x_pid_ > 0; }

 private:
  static pid_t spawn(std::initializer_list<const char*> args) {
    std::vector<char*> argv;
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : 0;
  }
  pid_t x_pid_ = 0, wm_pid_ = 0;
};

}  // namespace zavrin::testing_display
