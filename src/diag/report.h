#pragma once
// The problem report's text: its lines, the problem counts and the log selection.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diag/diag.h"
#include "diag/state.h"

namespace zavrin {

// What the report copies out of the diagnostics state under the lock.
struct ReportState {
  std::filesystem::path dir;
  std::uint64_t run_start = 0;
  std::optional<PendingReport> pending;
  std::vector<KindCount> kind_counts;
};

// The facts of the computer the report prints.
struct ReportFacts {
  std::string os_text;
  std::string processor;  // empty: "?"
  unsigned cores = 0;
  std::uint64_t memory_bytes = 0;
};

std::string report_reason_text(std::string_view reason);
// Gives the next kind that names a problem ("kind count") and moves the cursor past it.
std::optional<std::string> next_problem_count(const std::vector<KindCount>& counts, std::size_t& cursor);
std::string problem_counts_text(const std::vector<KindCount>& counts);
std::string memory_text(std::uint64_t bytes);
// The log lines the report carries, oldest first.
std::vector<std::string> select_report_log_lines(const std::vector<std::string>& lines, const std::string& threshold);

// The report text before redaction, lines joined with "\n".
std::string report_text(const ReportState& state, std::string_view reason, std::uint64_t now,
                        const ReportFacts& facts);
// "\n" made "\r\n".
std::string crlf(std::string_view text);
// "Zavrin report 2026-03-01.txt", " 2" and on for n > 1.
std::string report_file_name(std::uint64_t now, unsigned n);

}  // namespace zavrin
