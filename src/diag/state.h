#pragma once
// The process-wide diagnostics record, its lock, and the services it reads the
// world through (clock, environment, child processes, system facts), so that a
// test can run a whole Diagnostics on a fake clock in a temporary folder.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "diag/diag.h"
#include "platform/folders.h"
#include "platform/poison_mutex.h"
#include "platform/process.h"

namespace zavrin {

// 100-ns units since 1601-01-01 UTC (the run records' and log's time base).
inline constexpr std::uint64_t kUnixEpochTicks = 116444736000000000ull;

struct KindCount {
  std::string kind;
  std::uint64_t count = 0;
};

struct DiagState {
  std::filesystem::path dir;  // the Diagnostics folder
  std::string run_id;
  std::string last_text;
  std::uint64_t last_time = kUnixEpochTicks;
  std::uint64_t repeat_count = 0;
  std::string last_kind;
  std::vector<KindCount> kind_counts;
  std::vector<std::string> redaction_names;
  std::optional<PendingReport> pending;
  std::uint64_t run_start = kUnixEpochTicks;
  std::uint64_t lines_this_run = 0;
  bool crash_offered = false;
};

struct DiagServices {
  std::function<std::uint64_t()> now;  // system time in ticks
  EnvLookup env;
  ProcessRunner run;
  std::function<std::string()> os_text;  // the system part of the "start" line
  std::function<std::filesystem::path()> downloads;
  std::function<std::string()> processor;
  std::function<unsigned()> cores;
  std::function<std::uint64_t()> memory_bytes;
  std::function<std::uint32_t()> pid;
  std::function<std::vector<std::string>()> system_names;  // host and account names
  std::string support_email;
};

// The real clock, environment, processes and system facts.
DiagServices system_services();
std::uint64_t system_now_ticks();

class Diagnostics;

// Holds the diagnostics lock: waiting for it, with a bound, or only trying. A
// thread that fails while it holds the lock leaves it poisoned: the record then
// counts as absent for the rest of the run (no fatal error: diagnostics are what
// reports one).
class DiagLock {
 public:
  enum class Mode { Wait, Try, Bounded };
  DiagLock(Diagnostics& d, Mode mode);
  ~DiagLock();
  DiagLock(const DiagLock&) = delete;
  DiagLock& operator=(const DiagLock&) = delete;
  bool owns() const { return owns_; }
  // The state when the lock is held, diagnostics run and the lock is not poisoned.
  DiagState* state();

 private:
  Diagnostics& d_;
  bool owns_ = false;
};

class Diagnostics {
 public:
  explicit Diagnostics(DiagServices services);

  const DiagServices& services() const { return services_; }

  // Log (log.cpp)
  void append_log(std::string_view kind, std::string_view text);

  // Run records (run_record.cpp): init steps up to the "start" line.
  void start(const std::filesystem::path& app_data);
  void mark_clean_exit(std::string_view text);
  void clear_pending_report(bool keep_log);
  void add_redaction_names(std::vector<std::string> names);
  std::optional<std::string> take_crash_offer();
  std::optional<DiagSnapshot> snapshot();

  // Crash hook and heartbeat (crash.cpp)
  void record_fatal(std::string_view message, std::string_view location, std::string_view thread);
  void heartbeat_once();

  // Problem report (report.cpp)
  ReportOutcome make_problem_report(std::string_view reason);

  // A note of this Diagnostics: standard error, then its own log.
  void note_line(std::string_view text);

  bool poisoned() const { return mu_.poisoned(); }
  // The folder of the running diagnostics (empty before start).
  std::filesystem::path folder();

 private:
  friend class DiagLock;
  DiagServices services_;
  PoisonMutex mu_;
  std::optional<DiagState> state_;
};

// The one Diagnostics of the process, on the real services.
Diagnostics& diagnostics();

}  // namespace zavrin
