// Start to first frame of the real program under X, and how often its UI thread
// wakes while it waits on the first screen (where only the caret blinks).
//
// Needs an X display ($DISPLAY; the bench starts its own Xvfb when there is none) and
// the zavrin program built beside this benchmark (../zavrin).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>

// Measures the built program from outside, as a child process: its start time is parsed from its
// stderr, its wake-ups are counted from /proc. Both benchmarks call display() first, because spawn
// copies the environment at the moment of the call and the program needs DISPLAY in it. A Run then
// holds one child and its scratch folder, and its destructor stops the child before deleting the
// folder.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Resolved from the benchmark's own binary, so the working directory doesn't matter: /b/bench/x
// gives /b/zavrin.
fs::path program() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "zavrin";
}

// A pid of -1 means no process and a null err means no pipe; stop() relies on both.
struct Child {
  pid_t pid = -1;
  FILE* err = nullptr;
};

Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env, bool pipe_err) {
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) env_s.emplace_back(*e);
  for (const auto& e : extra_env) env_s.push_back(e);
  // The pointers are taken only once env_s is complete, since growing the vector could move the
  // strings they point into.
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> a;
  for (auto& s : args) a.push_back(s.data());
  a.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  int fds[2] = {-1, -1};
  if (pipe_err && ::pipe(fds) == 0) {
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
  }
  // The child's stdout is discarded, which keeps it out of the benchmark's own report.
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  Child c;
  if (posix_spawnp(&c.pid, a[0], &fa, nullptr, a.data(), envp.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  // The parent must give up its write end, or reading err would never reach end of file after the
  // child exits.
  if (fds[1] >= 0) ::close(fds[1]);
  if (fds[0] >= 0) c.err = ::fdopen(fds[0], "r");
  return c;
}

void stop(Child& c) {
  // The check matters: kill() with -1 would signal every process this user may signal.
  if (c.pid > 0) {
    ::kill(c.pid, SIGKILL);
    ::waitpid(c.pid, nullptr, 0);
  }
  if (c.err) std::fclose(c.err);
  c = Child{};
}

// Our own X server when the environment has none.
struct Display {
  Display() {
    if (std::getenv("DISPLAY")) return;
    // A socket or a lock file marks a number as taken; with 200 and 201 in use the name becomes
    // ":202".
    for (int n = 200; n < 260; ++n) {
      if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      name = ":" + std::to_string(n);
      break;
    }
    x = spawn({"Xvfb", name, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, {}, false);
    // Gives the server time to start listening before the window manager connects.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ::setenv("DISPLAY", name.c_str(), 1);
    wm = spawn({"openbox"}, {}, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ~Display() {
    stop(wm);
    stop(x);
  }
  std::string name;
  Child x, wm;
};

Display& display() {
  static Display d;
  return d;
}

struct Run {
  fs::path dir;
  Child child;
  explicit Run(bool remembered_name = false) {
    dir = fs::temp_directory_path() / ("zavrin-bench-" + std::to_string(::getpid()));
    // The folder is named after this process, so successive runs share the path and each must
    // start by emptying it.
    fs::remove_all(dir);
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    if (remembered_name) {
      fs::create_directories(dir / "appdata" / "Zavrin");
      std::ofstream(dir / "appdata" / "Zavrin" / "state.json") << R"({"me":"Ann"})";
    }
    child = spawn({program().string()},
                  {"APPDATA=" + (dir / "appdata").string(), "XDG_RUNTIME_DIR=" + (dir / "run").string(),
                   "HOME=" + dir.string(), "ZAVRIN_UPDATE_TEST_FEED=http://127.0.0.1:9/", "ASAN_OPTIONS=detect_leaks=0"},
                  true);
  }
  ~Run() {
    stop(child);
    fs::remove_all(dir);
  }
  // The milliseconds the program noted from its start to its first frame.
  std::optional<double> first_frame_ms() {
    static const std::regex re("^time: first frame ([0-9]+) ms after start");
    char line[4096];
    // Blocks until a line arrives; if the child exits without the expected line, fgets returns
    // null and the result is empty.
    while (child.err && std::fgets(line, sizeof line, child.err)) {
      std::cmatch m;
      if (std::regex_search(line, m, re)) return std::stod(m[1].str());
    }
    return std::nullopt;
  }
};

void BM_StartToFirstFrame(benchmark::State& state) {
  display();
  for (auto _ : state) {
    Run run;
    auto ms = run.first_frame_ms();
    if (!ms) {
      state.SkipWithError("the program noted no first frame");
      break;
    }
    // Manual time is in seconds, so a noted 143 ms is passed as 0.143; launching and teardown stay
    // out of the figure.
    state.SetIterationTime(*ms / 1000.0);
  }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// On Linux the main thread's id equals the process id, hence the pid twice in the path. Voluntary
// and forced switches are summed.
std::uint64_t ui_thread_switches(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
  std::string key;
  std::uint64_t total = 0;
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
      total += std::stoull(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

// Over 3 s on the first screen, where the caret blinks twice a second, and on the
// drop zone (reached with Enter), where nothing is focused and nothing is scheduled.
void BM_IdleWakeups(benchmark::State& state) {
  display();
  const bool drop_zone = state.range(0) != 0;
  for (auto _ : state) {
    Run run(drop_zone);
    if (!run.first_frame_ms()) {
      state.SkipWithError("the program noted no first frame");
      break;
    }
    if (drop_zone) {
      Child key = spawn({"xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(run.child.pid),
                         "--name", "Zavrin", "windowactivate", "--sync", "key", "Return"},
                        {}, false);
      // Waits until the key has been sent, so the count below starts on the drop zone.
      if (key.pid > 0) ::waitpid(key.pid, nullptr, 0);
      key.pid = -1;
    }
    // Lets start-up work and the screen change die down before the first reading.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::uint64_t before = ui_thread_switches(run.child.pid);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::uint64_t after = ui_thread_switches(run.child.pid);
    // The counter is the result here, as the benchmark's own time is mostly the sleeps: 12
    // switches over the 3 s give 4 per second.
    state.counters["ui_switches_per_s"] = static_cast<double>(after - before) / 3.0;
  }
}
BENCHMARK(BM_IdleWakeups)->ArgName("drop_zone")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
