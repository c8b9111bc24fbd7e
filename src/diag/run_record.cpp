// Start-up, clean exit and the pending report: what one run tells the next.
#include <fmt/format.h>

#include <unistd.h>

#include <system_error>

#include "diag/json_file.h"
#include "diag/log.h"
#include "diag/redact.h"
#include "diag/state.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "util/utf8.h"
#include "util/build_settings.h"

namespace zavrin {
namespace {

// A missing key, a value that is not a string and an obj that is not an object all read as empty,
// so a damaged record cannot make start throw here.
std::string text_or_empty(const nlohmann::json& obj, const char* key) {
  auto it = obj.find(key);
  if (it != obj.end() && it->is_string()) return it->get<std::string>();
  return {};
}

// A value that is no object gives a record with four empty fields rather than none, so start still
// counts it as pending.
PendingReport pending_from_json(const nlohmann::json& pend) {
  PendingReport r;
  if (!pend.is_object()) return r;
  r.kind = text_or_empty(pend, "kind");
  r.started = text_or_empty(pend, "started");
  r.ended = text_or_empty(pend, "ended");
  r.version = text_or_empty(pend, "version");
  return r;
}

// The time of the last log line in the record's time form, when it has one.
std::optional<std::string> last_log_time(const std::filesystem::path& dir) {
  auto lines = read_log_lines(dir);
  if (lines.empty()) return std::nullopt;
  const std::string& last = lines.back();
  // The cut takes 20 bytes, so a shorter line has no usable time, and neither has one where byte
  // 20 falls inside a character.
  if (last.size() < 20 || !utf8::is_boundary(last, 20)) return std::nullopt;
  std::string t = last.substr(0, 20);
  for (char& c : t) {
    if (c == ' ') c = 'T';
  }
  return t;
}

// Names that are not valid UTF-8 are left out. The list may hold a name twice: COMPUTERNAME goes
// in as it stands and again after strip_local, even when that changes nothing.
std::vector<std::string> environment_names(const DiagServices& sv) {
  std::vector<std::string> names;
  for (const char* key : {"USER", "USERNAME", "LOGNAME", "COMPUTERNAME", "USERDOMAIN"}) {
    if (auto v = sv.env(key); v && utf8::is_valid(*v)) names.push_back(*v);
  }
  // Takes off every trailing ".local": "studio.local" has 12 bytes and becomes "studio", and
  // "a.local.local" becomes "a". The size test keeps v.size() - 6 from wrapping below zero.
  auto strip_local = [](std::string v) {
    while (v.size() >= 6 && v.compare(v.size() - 6, 6, ".local") == 0) v.resize(v.size() - 6);
    return v;
  };
  if (auto c = sv.env("COMPUTERNAME"); c && utf8::is_valid(*c)) names.push_back(strip_local(*c));
  // This system's own names for the computer and the account.
  if (sv.system_names) {
    for (auto& n : sv.system_names()) {
      if (!utf8::is_valid(n)) continue;
      names.push_back(n);
      std::string stripped = strip_local(n);
      if (stripped != n) names.push_back(stripped);
    }
  }
  return names;
}

// The Diagnostics folder holds the log and the records: made 0700, and an existing
// one of ours that an older version left open to others is closed.
void make_private_folder(const std::filesystem::path& dir) {
  (void)create_dirs(dir);
  auto info = stat_path(dir, /*follow_links=*/false);
  // 077 covers the group's and others' bits: mode 0755 leaves 055 and is tightened, 0700 leaves 0
  // and is not touched. A folder of another owner stays as it is.
  if (info && info->directory && info->owner == ::getuid() && (info->mode & 077) != 0) {
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  }
}

}  // namespace

// The order matters: the last run's records are read before running.json is overwritten, and
// state_ is filled before the names and log lines that go through it.
void Diagnostics::start(const std::filesystem::path& app_data) {
  std::filesystem::path dir = app_data / "Diagnostics";
  make_private_folder(dir);
  std::uint64_t now = services_.now();
  std::string run_id = run_id_text(now);
  // Said once the log is open: a record that is there but not a plain file of ours.
  std::vector<std::string> unread;
  auto read_record = [&](const char* name) {
    std::string problem;
    auto value = read_json_file(dir / name, &problem);
    if (!problem.empty()) unread.push_back(fmt::format("diag: {} left unread: {}", name, problem));
    return value;
  };
  auto prev = read_record("running.json");
  auto pend = read_record("pending.json");

  std::optional<PendingReport> pending;
  // mark_clean_exit removes running.json, so finding one with a start time and no "shutdown": true
  // means that its run never got that far.
  bool left_behind = prev && prev->is_object() && !text_or_empty(*prev, "started").empty() &&
                     !(prev->contains("shutdown") && (*prev)["shutdown"] == true);
  if (left_behind) {
    bool fatal = prev->contains("fatal") && (*prev)["fatal"] == true;
    // A crash already noted in pending.json is enough for "crash", even when running.json has no
    // fatal mark.
    bool pend_crash = pend && pend->is_object() && pend->contains("kind") && (*pend)["kind"] == "crash";
    PendingReport r;
    r.kind = (fatal || pend_crash) ? "crash" : "unclean";
    // The end time is the last heartbeat if there is one, else the time of the last log line, else
    // it stays empty.
    std::string beat = text_or_empty(*prev, "beat");
    if (!beat.empty()) {
      r.ended = beat;
    } else if (auto t = last_log_time(dir)) {
      r.ended = *t;
    }
    r.started = text_or_empty(*prev, "started");
    r.version = text_or_empty(*prev, "version");
    // Must come before running.json is rewritten below, which wipes out the trace of the last run.
    // It also replaces an earlier pending report.
    write_json_file(dir / "pending.json", nlohmann::json{{"ended", r.ended}, {"kind", r.kind},
                                                         {"started", r.started}, {"version", r.version}});
    pending = r;
  } else if (pend) {
    // The last run left nothing behind, but a report from before it was not cleared yet and is
    // carried on.
    pending = pending_from_json(*pend);
  }

  // From here on the file stands for this run; mark_clean_exit compares its "run" value with
  // run_id before removing it.
  write_json_file(dir / "running.json", nlohmann::json{{"pid", services_.pid()}, {"run", run_id},
                                                       {"started", iso_time_text(now)},
                                                       {"version", build::version}});

  std::vector<std::string> names = environment_names(services_);
  std::string reason;
  if (pending) {
    reason = pending->kind == "crash" ? " \xC2\xB7 the last run quit unexpectedly"
                                      : " \xC2\xB7 the last run didn\xE2\x80\x99t close normally";
  }
  {
    DiagLock lock(*this, DiagLock::Mode::Wait);
    // Asks owns() and not state(), which gives nullptr until state_ is filled right here.
    if (lock.owns()) {
      DiagState st;
      st.dir = dir;
      st.run_id = run_id;
      st.pending = pending;
      st.run_start = now;
      state_ = std::move(st);
    }
  }
  // Has to follow the block above: while this thread holds the lock, a second DiagLock does not
  // own it, and the names would be dropped.
  add_redaction_names(std::move(names));
  append_log("start", fmt::format("Zavrin {} \xC2\xB7 {}{}", build::version, services_.os_text(), reason));
  for (const std::string& text : unread) note_line(text);
}

// The quit line is written before running.json goes, so a process that dies between the two still
// counts as not closed at the next start.
void Diagnostics::mark_clean_exit(std::string_view text) {
  append_log("quit", text);
  DiagLock lock(*this, DiagLock::Mode::Wait);
  DiagState* s = lock.state();
  if (!s) return;
  std::filesystem::path path = s->dir / "running.json";
  auto record = read_json_file(path);
  bool ours = record && record->is_object() && record->contains("run") && (*record)["run"].is_string() &&
              (*record)["run"].get<std::string>() == s->run_id;
  // A record with another run's id stays, because that run may still need it. One that could not
  // be read is removed too, and a failed removal only sets ec.
  if (!record || ours) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
}

// Clears the report in memory and on disk; if pending.json stayed, the next start would load it
// again. The old log goes in either case, and keep_log decides only about the current one.
void Diagnostics::clear_pending_report(bool keep_log) {
  DiagLock lock(*this, DiagLock::Mode::Wait);
  DiagState* s = lock.state();
  if (!s) return;
  s->pending.reset();
  std::error_code ec;
  std::filesystem::remove(s->dir / "pending.json", ec);
  std::filesystem::remove(old_log_file_path(s->dir), ec);
  if (keep_log) return;
  // The first 19 characters of the run's start time are the limit. Lines are compared with it as
  // text, so this relies on times that sort as text in time order.
  std::string threshold = log_time_text(s->run_start).substr(0, 19);
  std::string kept;
  for (const auto& line : read_log_lines(s->dir)) {
    // A line too short to hold a time, or with a character split at byte 19, is dropped. A line
    // equal to the limit is kept, and if none qualifies the log is written empty.
    if (line.size() < 19 || !utf8::is_boundary(line, 19)) continue;
    if (line.compare(0, 19, threshold) < 0) continue;
    kept += line;
    kept += '\n';
  }
  (void)write_file_atomic(log_file_path(s->dir), kept);
}

// Has no effect before start has filled the state, so names given earlier are lost.
void Diagnostics::add_redaction_names(std::vector<std::string> names) {
  DiagLock lock(*this, DiagLock::Mode::Wait);
  DiagState* s = lock.state();
  if (!s) return;
  s->redaction_names = merge_redaction_names(std::move(s->redaction_names), std::move(names));
}

// Answers once per start: the flag is set even when nothing is pending, so a second call gives
// nothing whatever the first one gave.
std::optional<std::string> Diagnostics::take_crash_offer() {
  DiagLock lock(*this, DiagLock::Mode::Wait);
  DiagState* s = lock.state();
  if (!s || s->crash_offered) return std::nullopt;
  s->crash_offered = true;
  if (!s->pending) return std::nullopt;
  return s->pending->kind;
}

// Unlike take_crash_offer, this only looks: the offer stays open for whoever takes it.
std::optional<DiagSnapshot> Diagnostics::snapshot() {
  DiagLock lock(*this, DiagLock::Mode::Wait);
  DiagState* s = lock.state();
  if (!s) return std::nullopt;
  return DiagSnapshot{s->crash_offered, s->pending};
}

}  // namespace zavrin
