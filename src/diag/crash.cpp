#include "diag/crash.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "diag/fatal.h"
#include "diag/json_file.h"
#include "diag/log.h"
#include "diag/state.h"
#include "platform/fatal_signal.h"
#include "platform/thread.h"

namespace zavrin {
namespace {

std::atomic<Diagnostics*> g_hooked{nullptr};
std::atomic<ThreadFailureHandler> g_previous_thread_handler{nullptr};
std::terminate_handler g_previous_terminate = nullptr;
std::thread::id g_main_thread;

void standard_report(std::string_view message) {
  std::string line = fmt::format("fatal: {}\n", message);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void on_thread_failure(const std::string& message) {
  crash_hook(message, "");
  if (auto previous = g_previous_thread_handler.load()) {
    previous(message);
  } else {
    standard_report(message);
  }
}

void on_terminate() {
  std::string message = "a panic";
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      message = ex.what();
    } catch (...) {
    }
  }
  crash_hook(message, "");
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

}  // namespace

std::string_view crash_thread_name() {
  if (std::this_thread::get_id() == g_main_thread) return "main";
  const std::string& name = current_thread_name();
  if (name.empty()) return "?";
  return name;
}

void Diagnostics::record_fatal(std::string_view message, std::string_view location, std::string_view thread) {
  append_log("fatal", fmt::format("{}{} (thread {})", message, location, thread));
  // Bounded: the failing thread may be the one holding the lock.
  DiagLock lock(*this, DiagLock::Mode::Bounded);
  DiagState* s = lock.state();
  if (!s) return;
  std::filesystem::path path = s->dir / "running.json";
  auto record = read_json_file(path);
  if (!record) return;
  if (record->is_null()) {
    *record = nlohmann::json::object();
  } else if (!record->is_object()) {
    return;  // not a record of ours: left as it is
  }
  (*record)["fatal"] = true;
  write_json_file(path, *record);
}

void Diagnostics::heartbeat_once() {
  DiagLock lock(*this, DiagLock::Mode::Wait);
  DiagState* s = lock.state();
  if (!s) return;
  std::filesystem::path path = s->dir / "running.json";
  auto record = read_json_file(path);
  if (!record || !record->is_object()) return;
  auto run = record->find("run");
  if (run == record->end() || !run->is_string() || run->get<std::string>() != s->run_id) return;
  (*record)["beat"] = iso_time_text(services_.now());
  write_json_file(path, *record);
}

void crash_hook(std::string_view message, std::string_view location) {
  mark_fatal_recorded();
  if (Diagnostics* d = g_hooked.load()) d->record_fatal(message, location, crash_thread_name());
}

void install_crash_hook(Diagnostics& d) {
  g_main_thread = std::this_thread::get_id();
  if (g_hooked.exchange(&d) != nullptr) return;  // installed once per process
  ThreadFailureHandler previous = thread_failure_handler();
  if (previous != &on_thread_failure) g_previous_thread_handler.store(previous);
  set_thread_failure_handler(&on_thread_failure);
  g_previous_terminate = std::set_terminate(&on_terminate);
  std::filesystem::path dir = d.folder();
  if (!dir.empty()) install_fatal_signal_handlers(log_file_path(dir).string(), (dir / "running.json").string());
}

bool start_heartbeat(Diagnostics& d) {
  return start_named_thread("diag-beat", [&d] {
    while (true) {
      std::this_thread::sleep_for(std::chrono::seconds(60));
      d.heartbeat_once();
    }
  });
}

[[noreturn]] void fatal(std::string_view message, std::source_location where) {
  std::string location = fmt::format(" at {}:{}", where.file_name(), where.line());
  if (g_hooked.load()) {
    crash_hook(message, location);
  }
  standard_report(fmt::format("{}{}", message, location));
  std::abort();
}

}  // namespace zavrin
