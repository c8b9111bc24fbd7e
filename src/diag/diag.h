#pragma once
// What the rest of the program calls of diagnostics: the start-up and clean exit,
// the redaction names, the crash-report offer and the problem report.
// Logging itself is note() in diag/note.h; fatal errors are fatal() in diag/fatal.h.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavrin {

// The unsent report about an earlier run that crashed ("crash") or did not end
// cleanly ("unclean"); as stored in pending.json.
struct PendingReport {
  std::string kind;
  std::string started;
  std::string ended;
  std::string version;
};

// Starts diagnostics in `app_data`/Diagnostics: reads what the last run left
// behind, writes this run's record, the "start" line, installs the fatal-error
// hook and starts the "diag-beat" thread. Called once, on the UI thread. Never fails.
void init_diagnostics(const std::filesystem::path& app_data);

// The clean end of the event loop (text "quit"): logs it and removes this run's record.
void mark_clean_exit(std::string_view text);

// Adds names to take out of the log (trimmed; shorter than 3 characters left out).
// Dropped when diagnostics do not run.
void add_redaction_names(std::vector<std::string> names);

// Forgets the pending report. keep_log false (the user declined it) also cuts the
// log down to this run's lines.
void clear_pending_report(bool keep_log);

// The crash-report offer, made at most once per run: the first call in a run marks
// the offer as made and gives the pending report's kind when there is one; every
// other call, and every call when diagnostics do not run, gives nothing.
std::optional<std::string> take_crash_offer();

// The diagnostics state's fields the shell may read, copied under the lock;
// nothing when diagnostics do not run (or the lock is poisoned).
struct DiagSnapshot {
  bool crash_offered = false;
  std::optional<PendingReport> pending;
};
std::optional<DiagSnapshot> diag_snapshot();

// What the report needs of the App: nothing but the reason today; kept as a record
// so the shell's call stays stable when it gains fields.
struct ReportSnapshot {
  std::string reason;  // "problem", "crash", "unclean" or any other text
};

// The outcome for the shell, which shows `toast` as a plain toast (kind 0) and redraws.
struct ReportOutcome {
  bool saved = false;               // the report file was written
  std::filesystem::path file;       // its path (when saved)
  std::string toast;
};

// Writes the problem report into the Downloads folder, forgets the pending report,
// shows the file in the file manager and opens a prepared e-mail to support when a
// mail program is registered. When the file cannot be written, the pending report
// stays, nothing is shown or mailed, and the toast says so. Runs on the UI thread.
ReportOutcome make_problem_report(const ReportSnapshot& snapshot);

}  // namespace zavrin
