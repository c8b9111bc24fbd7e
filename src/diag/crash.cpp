/*
 * Records a dying process in the log and in running.json, and keeps that record fresh while the
 * process lives. Fatal errors and std::terminate meet in on_fatal_error, which records through
 * crash_hook and then passes the error to the hook that was there before. The heartbeat thread
 * rewrites the same file, so both writers take the DiagLock around their read and write.
 */
#include "diag/crash.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <thread>

#include "diag/json_file.h"
#include "diag/log.h"
#include "diag/state.h"
#include "platform/fatal_error.h"
#include "platform/fatal_signal.h"
#include "platform/thread.h"

namespace zavrin {
namespace {

std::atomic<Diagnostics*> g_hooked{nullptr};
std::atomic<FatalErrorHook> g_previous_hook{nullptr};
std::terminate_handler g_previous_terminate = nullptr;
std::thread::id g_main_thread;

std::string location_text(const FatalError& e) {
  return e.file.empty() ? std::string() : fmt::format(" at {}:{}", e.file, e.line);
}

void on_fatal_error(const FatalError& e) {
  crash_hook(e.message ? std::string_view(*e.message) : std::string_view("a panic"), location_text(e));
  if (FatalErrorHook previous = g_previous_hook.load()) {
    previous(e);
  } else {
    standard_fatal_report(e);
  }
}

// std::terminate ends the process on every thread (a terminate handler may not
// return): an exception thrown through a noexcept function, or a second one while
// a thread was already ending.
void on_terminate() {
  // The message stays unset without a current exception or when it is not a std::exception;
  // on_fatal_error then says "a panic".
  FatalError e;
  if (auto ex = std::current_exception()) {
    try {
      std::rethrow_exception(ex);
    } catch (const std::exception& what) {
      e.message = what.what();
    } catch (...) {
    }
  }
  on_fatal_error(e);
  mark_fatal_recorded();
  // The earlier handler normally does not return; abort() covers the case where there is none.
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
  // Written before the lock is tried, so failing to get it costs only the mark in running.json.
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
  // Beats only into the record of this run: one that is gone is not created again, and one of
  // another run keeps its last beat.
  if (run == record->end() || !run->is_string() || run->get<std::string>() != s->run_id) return;
  (*record)["beat"] = iso_time_text(services_.now());
  write_json_file(path, *record);
}

void crash_hook(std::string_view message, std::string_view location) {
  if (Diagnostics* d = g_hooked.load()) d->record_fatal(message, location, crash_thread_name());
}

void install_crash_hook(Diagnostics& d) {
  g_main_thread = std::this_thread::get_id();
  // A second call still redirects the hook to its d, but must not chain the handlers again.
  if (g_hooked.exchange(&d) != nullptr) return;  // installed once per process
  FatalErrorHook previous = replace_fatal_error_hook(&on_fatal_error);
  // Storing our own function as the previous hook would make on_fatal_error call itself without
  // end.
  if (previous != &on_fatal_error) g_previous_hook.store(previous);
  g_previous_terminate = std::set_terminate(&on_terminate);
  std::filesystem::path dir = d.folder();
  if (!dir.empty()) install_fatal_signal_handlers(log_file_path(dir).string(), (dir / "running.json").string());
}

bool start_heartbeat(Diagnostics& d) {
  // The loop never ends and holds d by reference, so d must outlive the thread. The first beat
  // comes after the first 60 seconds.
  return start_named_thread("diag-beat", [&d] {
    while (true) {
      std::this_thread::sleep_for(std::chrono::seconds(60));
      d.heartbeat_once();
    }
  });
}

}  // namespace zavrin
