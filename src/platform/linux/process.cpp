/*
 * Runs external programs in two ways: run_process waits for the child up to a time-out and can
 * collect its stdout, while start_detached launches a program that outlives the caller and reports
 * only whether it started. Both resolve the program's path and build the argument array before the
 * new process exists. run_process uses posix_spawn and then alternates between reading the pipe
 * and polling for the child's end. start_detached forks twice and learns of a failed exec through
 * a close-on-exec pipe.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/thread.h"

extern char** environ;

namespace zavrin {
namespace {

using Clock = std::chrono::steady_clock;

// The program's path: as given when it holds a "/", else the first executable
// match on PATH. Resolved before any fork so the child does no lookups.
std::optional<std::string> resolve_program(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The <= lets a trailing colon count as one last empty entry: for "/bin:" the second round has
  // start = 5 = size, finds an empty dir and tries the current directory.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

// The pointers borrow the strings of argv, which must stay alive and unchanged until the exec. The
// closing null is what marks the end of the list.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

void fill_result(ProcessResult& result, int status) {
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

// A child left running after its time-out is reaped by a small thread of its own
// so it never lingers as a zombie.
void reap_in_background(pid_t pid) {
  bool started = start_named_thread("reaper", [pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  });
  if (!started) {
    // Without a thread the child stays a zombie until we exit; harmless.
  }
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ProcessResult result;
  if (argv.empty()) return result;
  auto program = resolve_program(argv[0]);
  if (!program) return result;

  int out_pipe[2] = {-1, -1};
  // Close-on-exec keeps children started by other threads from inheriting the write end, which
  // would hold back the end of file. The copy placed on descriptor 1 below does not carry the
  // flag.
  if (options.capture_stdout && ::pipe2(out_pipe, O_CLOEXEC) != 0) return result;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.capture_stdout) {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // File actions run in the order they were added, so this must come last: the pipe's write end is
  // needed until it has been copied to 1.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Ignored signals and the blocked mask survive an exec, so the child would inherit both unless
  // they are reset here.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  sigaddset(&defaults, SIGXFSZ);  // the program ignores it; its children need not
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  auto args = c_argv(argv);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program->c_str(), &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent's copy of the write end has to go, or the read below would not see end of file when
  // the child closes its own.
  if (options.capture_stdout) ::close(out_pipe[1]);
  if (rc != 0) {
    if (options.capture_stdout) ::close(out_pipe[0]);
    return result;
  }
  result.started = true;

  const auto deadline = Clock::now() + options.timeout;
  auto remaining_ms = [&]() -> int {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A negative time-out would make poll wait without limit, so a passed deadline becomes 0.
    return left < 0 ? 0 : static_cast<int>(left);
  };

  bool out_open = options.capture_stdout;
  int status = 0;
  bool ended = false;
  while (true) {
    if (out_open) {
      pollfd p{out_pipe[0], POLLIN, 0};
      int wait_ms = remaining_ms();
      // The wait is cut into slices of at most 50 ms so the child's end is noticed even while a
      // descendant holds the pipe open in silence. With 1200 ms left it waits 50, with 20 left it
      // waits 20.
      int n = ::poll(&p, 1, wait_ms > 50 ? 50 : wait_ms);
      if (n > 0) {
        char buffer[4096];
        ssize_t got = ::read(out_pipe[0], buffer, sizeof buffer);
        if (got > 0) {
          // Past 16 MiB the data is still read but dropped, because a child facing a full pipe
          // would block and not finish.
          if (result.output.size() < (16u << 20)) result.output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
          out_open = false;
        }
      }
    }
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      ended = true;
      break;
    }
    if (w < 0 && errno != EINTR) break;
    if (Clock::now() >= deadline) break;
    // With no open pipe to wait on, this short sleep is what keeps the loop from spinning.
    if (!out_open) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (ended && out_open) {
    // Drain what the child wrote just before it ended (descendants may keep the
    // pipe open: read only what is there now).
    char buffer[4096];
    int fl = ::fcntl(out_pipe[0], F_GETFL);
    ::fcntl(out_pipe[0], F_SETFL, fl | O_NONBLOCK);
    ssize_t got;
    while ((got = ::read(out_pipe[0], buffer, sizeof buffer)) > 0) {
      if (result.output.size() < (16u << 20)) result.output.append(buffer, static_cast<std::size_t>(got));
    }
  }
  if (options.capture_stdout) ::close(out_pipe[0]);

  if (ended) {
    fill_result(result, status);
    return result;
  }
  result.timed_out = true;
  if (options.on_timeout == OnTimeout::Kill) {
    ::kill(pid, SIGKILL);
    // A child that ended by itself just before the kill still yields its own exit code here,
    // together with timed_out.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    fill_result(result, status);
  } else {
    reap_in_background(pid);
  }
  return result;
}

ProcessRunner system_process_runner() {
  return [](const std::vector<std::string>& argv, const ProcessOptions& options) {
    return run_process(argv, options);
  };
}

bool start_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  auto program = resolve_program(argv[0]);
  if (!program) return false;
  // Built before the fork, since allocating memory in the child of a threaded process may deadlock
  // on a lock another thread held.
  auto args = c_argv(argv);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;

  // The middle process exits at once and is reaped below, so the program itself is adopted by
  // another process and leaves no zombie here. Not being a session leader, it also cannot gain a
  // controlling terminal by opening one.
  pid_t middle = ::fork();
  if (middle < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (middle == 0) {
    // Only async-signal-safe calls from here on.
    ::setsid();
    pid_t child = ::fork();
    if (child < 0) _exit(1);
    if (child > 0) _exit(0);
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      ::dup2(null_fd, 0);
      ::dup2(null_fd, 1);
      ::dup2(null_fd, 2);
    }
    // Every inherited descriptor goes, however high its number: only the report
    // pipe (close-on-exec) stays, moved to 3.
    int keep = report[1];
    // If the pipe already sits at 3 it keeps its close-on-exec flag, and dup3 would fail on equal
    // numbers.
    if (keep != 3) {
      if (::dup3(keep, 3, O_CLOEXEC) < 0) _exit(1);
      keep = 3;
    }
    // Where close_range is not available, descriptors are closed one by one up to the hard limit,
    // capped at 1048576 so an unlimited setting does not loop for ages.
    if (::close_range(4, ~0u, 0) != 0) {
      struct rlimit limit {};
      rlim_t top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_max : 1024;
      if (top == RLIM_INFINITY || top > (1u << 20)) top = 1u << 20;
      for (rlim_t fd = 4; fd < top; ++fd) ::close(static_cast<int>(fd));
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // The calls for SIGKILL and SIGSTOP fail, as those cannot be changed, and the result is
    // ignored.
    for (int sig = 1; sig < 32; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program->c_str(), args.data(), environ);
    // execve returns only on failure; errno is saved before the write can change it.
    int e = errno;
    ssize_t ignored = ::write(keep, &e, sizeof e);
    (void)ignored;
    _exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  // The middle process exits with 1 when the second fork failed, in which case there is no exec to
  // wait for.
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (ok) {
    // The exec's failure, if any, arrives on the pipe; success closes it empty.
    int e = 0;
    ssize_t got;
    do {
      // This blocks until the exec succeeds or its process ends; it can reach end of file only
      // because the parent's write end is already closed.
      got = ::read(report[0], &e, sizeof e);
    } while (got < 0 && errno == EINTR);
    if (got > 0) ok = false;
  }
  ::close(report[0]);
  return ok;
}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace zavrin
