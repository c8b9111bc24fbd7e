// The child side of crash_test.py: the same test program, started again with
// ZAVRIN_DIAG_CHILD naming what to do in a real process of its own. Run by ctest
// without that variable, it does nothing.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "diag/diag.h"
#include "diag/fatal.h"
#include "diag/note.h"
#include "platform/thread.h"

namespace zavrin::test {
namespace {

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

void write_out(const nlohmann::json& value) {
  std::ofstream out(env_or("ZAVRIN_DIAG_OUT", "/dev/null"), std::ios::trunc);
  out << value.dump();
}

// Waits (at most 30 s) for the file the variable names, when it names one.
void wait_for(const char* variable) {
  std::string file = env_or(variable, "");
  if (file.empty()) return;
  for (int i = 0; i < 600 && !std::filesystem::exists(file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void wait_for_go() {
  std::string ready = env_or("ZAVRIN_DIAG_READY", "");
  if (!ready.empty()) std::ofstream(ready) << "ready";
  wait_for("ZAVRIN_DIAG_GO");
}

nlohmann::json pending_json() {
  auto snap = diag_snapshot();
  if (!snap || !snap->pending) return nullptr;
  return {{"kind", snap->pending->kind},
          {"started", snap->pending->started},
          {"ended", snap->pending->ended},
          {"version", snap->pending->version}};
}

TEST(DiagChild, Run) {
  const char* mode_env = std::getenv("ZAVRIN_DIAG_CHILD");
  if (!mode_env) GTEST_SKIP() << "runs only as the child of crash_test.py";
  std::string mode = mode_env;
  init_diagnostics(env_or("APPDATA", "."));

  if (mode == "start") {
    nlohmann::json out = {{"pending", pending_json()}};
    auto offer = take_crash_offer();
    out["offer"] = offer ? nlohmann::json(*offer) : nlohmann::json(nullptr);
    write_out(out);
    mark_clean_exit("quit");
    return;
  }
  if (mode == "worker-throw" || mode == "worker-fatal") {
    // The worker ends, the program goes on: it still logs, and on a signal from the
    // test it ends cleanly.
    wait_for_go();
    if (mode == "worker-throw") {
      start_named_thread("worker", [] { throw std::runtime_error("index out of range"); });
    } else {
      start_named_thread("", [] { fatal("broken invariant"); });
    }
    wait_for("ZAVRIN_DIAG_GO2");
    note("child: still running");
    mark_clean_exit("quit");
    return;
  }
  if (mode == "fatal") {
    wait_for_go();
    fatal("broken invariant");
  } else if (mode == "signal") {
    wait_for_go();
    ::raise(SIGSEGV);
    // The signal's handler ends the process; the test fails on the 30 s if it does not.
    std::this_thread::sleep_for(std::chrono::seconds(30));
  } else if (mode == "signal-thread") {
    wait_for_go();
    start_named_thread("sigworker", [] { ::raise(SIGBUS); });
    // As above: the worker's signal ends the whole process, this never runs out.
    std::this_thread::sleep_for(std::chrono::seconds(30));
  } else if (mode == "hang") {
    note("child: waiting to be killed");
    wait_for_go();
    // A run that hangs until the test kills it (kill -9): the hang is what is tested.
    std::this_thread::sleep_for(std::chrono::seconds(60));
  } else if (mode == "report") {
    add_redaction_names({"Anna Lind"});
    note("read: " + env_or("HOME", "") + "/Music/Anna Lind - Intro.wav by Anna Lind");
    nlohmann::json reports = nlohmann::json::array();
    for (int i = 0; i < 2; ++i) {
      ReportOutcome o = make_problem_report(ReportSnapshot{"problem"});
      reports.push_back({{"saved", o.saved}, {"file", o.file.string()}, {"toast", o.toast}});
    }
    write_out({{"reports", reports}, {"pending", pending_json()}});
    mark_clean_exit("quit");
    return;
  }
  FAIL() << "the child should not get here in mode " << mode;
}

}  // namespace
}  // namespace zavrin::test
