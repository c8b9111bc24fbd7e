// The calls of diag.h on the process-wide Diagnostics.
#include "diag/crash.h"
#include "diag/diag.h"
#include "diag/state.h"

namespace zavrin {

void init_diagnostics(const std::filesystem::path& app_data) {
  Diagnostics& d = diagnostics();
  // Goes before the hook, which reads the folder of d once to build the paths for the signal
  // handlers.
  d.start(app_data);
  // The thread that runs this is the one later named "main" in fatal lines.
  install_crash_hook(d);
  start_heartbeat(d);  // without the thread diagnostics go on unbeaten
}

void mark_clean_exit(std::string_view text) { diagnostics().mark_clean_exit(text); }

void add_redaction_names(std::vector<std::string> names) { diagnostics().add_redaction_names(std::move(names)); }

void clear_pending_report(bool keep_log) { diagnostics().clear_pending_report(keep_log); }

std::optional<std::string> take_crash_offer() { return diagnostics().take_crash_offer(); }

std::optional<DiagSnapshot> diag_snapshot() { return diagnostics().snapshot(); }

// Hands on just the reason; the rest of the work is done by the Diagnostics under its own state.
ReportOutcome make_problem_report(const ReportSnapshot& snapshot) {
  return diagnostics().make_problem_report(snapshot.reason);
}

}  // namespace zavrin
