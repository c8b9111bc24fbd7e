/*
 * Builds the problem report as text, saves it under a free name in the downloads folder and offers
 * it for mailing. The state is copied under the lock, and the slower work of reading the logs and
 * asking for system facts runs on that copy. The finished text is redacted as a whole, given CRLF
 * line ends and written to a new file. The pending report is cleared once the file is written and
 * closed, so a failed save can be tried again.
 */
#include "diag/report.h"

#include <fmt/format.h>

#include <system_error>

#include "diag/log.h"
#include "diag/mail.h"
#include "diag/redact.h"
#include "util/utf8.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "util/build_settings.h"

namespace zavrin {
namespace {

constexpr std::size_t kLogBudgetBytes = 200000;
constexpr std::size_t kLinesWithoutStart = 400;

// Brings an ISO time into the form the log lines start with, so that the two can be compared as
// text.
std::string t_to_blank(std::string s) {
  for (char& c : s) {
    if (c == 'T') c = ' ';
  }
  return s;
}

}  // namespace

std::string report_reason_text(std::string_view reason) {
  if (reason == "problem") return "Sent with Report a Problem\xE2\x80\xA6 (from the menu).";
  if (reason == "crash") return "Zavrin quit unexpectedly last time.";
  if (reason == "unclean") {
    return "Zavrin didn\xE2\x80\x99t close normally last time (it was force quit, froze, or the computer lost power).";
  }
  // An unknown reason is shown as it was given.
  return std::string(reason);
}

// Gives the next kind that contains one of the words and leaves the cursor behind it, or nothing
// at the end. A kind matching several words is given once. Counts of error 3, open 2 and crash 1
// yield "error 3", then "crash 1".
std::optional<std::string> next_problem_count(const std::vector<KindCount>& counts, std::size_t& cursor) {
  while (cursor < counts.size()) {
    const KindCount& kc = counts[cursor++];
    for (std::string_view word : {"fatal", "error", "fail", "panic", "crash"}) {
      if (kc.kind.find(word) != std::string::npos) return fmt::format("{} {}", kc.kind, kc.count);
    }
  }
  return std::nullopt;
}

std::string problem_counts_text(const std::vector<KindCount>& counts) {
  std::size_t cursor = 0;
  std::string out;
  while (auto t = next_problem_count(counts, cursor)) {
    if (!out.empty()) out += ", ";
    out += *t;
  }
  return out.empty() ? "nothing went wrong" : out;
}

std::string memory_text(std::uint64_t bytes) {
  if (bytes == 0) return "?";
  // fmt rounds the exact binary value; an exact half goes to the even digit.
  return fmt::format("{:.1f} GB", static_cast<double>(bytes) * (1.0 / 1073741824.0));
}

std::vector<std::string> select_report_log_lines(const std::vector<std::string>& lines, const std::string& threshold) {
  if (lines.empty()) return {};
  // 20 bytes are exactly "YYYY-MM-DD HH:MM:SSZ". With its zero-padded fields, byte order is time
  // order.
  std::string key = threshold.substr(0, 20);
  std::size_t start = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    // Such a line can't begin with a full time, so it is never taken as the start; it is still
    // kept when it lies after the start.
    if (l.size() < 20 || !utf8::is_boundary(l, 20)) continue;
    if (l.compare(0, key.size(), key) >= 0) {
      start = i;
      break;
    }
  }
  // No line is as late as the threshold, so the last 400 stand in, or all of them when there are
  // fewer.
  if (start == lines.size()) start = lines.size() > kLinesWithoutStart ? lines.size() - kLinesWithoutStart : 0;
  std::size_t total = 0;
  std::size_t first = lines.size();
  // Walks back from the newest line, so the oldest are lost when the budget runs out. The line
  // that passes the budget is still kept: with lines of 1000 bytes, 201 are returned.
  for (std::size_t i = lines.size(); i-- > start;) {
    first = i;
    total += lines[i].size();
    if (total > kLogBudgetBytes) break;
  }
  return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end());
}

std::string report_text(const ReportState& st, std::string_view reason, std::uint64_t now, const ReportFacts& facts) {
  std::vector<std::string> out;
  out.push_back("Zavrin report");
  out.push_back("");
  out.push_back(fmt::format("What happened: {}", report_reason_text(reason)));
  if (st.pending) {
    // The reasons "crash" and "unclean" already describe the run that ended, so it is added here
    // just for other reasons.
    if (reason != "crash" && reason != "unclean") out.push_back(fmt::format("Also: {}", report_reason_text(st.pending->kind)));
    out.push_back(fmt::format("That run: started {}, last heard of {} (Zavrin {})", t_to_blank(st.pending->started),
                              st.pending->ended.empty() ? std::string("unknown") : t_to_blank(st.pending->ended),
                              st.pending->version.empty() ? std::string("?") : st.pending->version));
  }
  out.push_back(fmt::format("This run: started {}; report made {}", log_time_text(st.run_start), log_time_text(now)));
  out.push_back("");
  out.push_back(fmt::format("Zavrin: {} (native)", build::version));
  out.push_back(fmt::format("System: {}", facts.os_text));
  out.push_back(fmt::format("Processor: {} \xC2\xB7 {} cores", facts.processor.empty() ? std::string("?") : facts.processor,
                            facts.cores));
  out.push_back(fmt::format("Memory: {}", memory_text(facts.memory_bytes)));
  out.push_back(fmt::format("This run so far: {}", problem_counts_text(st.kind_counts)));
  out.push_back("");
  out.push_back("Log (the run that ended and this one; names, folders and emails taken out):");
  // With a pending report the log starts at the run that ended and so covers both runs; otherwise
  // it starts at this one.
  std::string threshold = st.pending ? t_to_blank(st.pending->started) : log_time_text(st.run_start);
  for (const auto& line : select_report_log_lines(read_log_lines(st.dir), threshold)) out.push_back("  " + line);
  out.push_back("");
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i) text += '\n';
    text += out[i];
  }
  return text;
}

// Expects bare line feeds: a carriage return already before one would be doubled.
std::string crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string report_file_name(std::uint64_t now, unsigned n) {
  std::string date = iso_time_text(now).substr(0, 10);
  // The first name has no number; the second try gives "Zavrin report 2030-01-02 2.txt". The date
  // is in UTC.
  if (n <= 1) return fmt::format("Zavrin report {}.txt", date);
  return fmt::format("Zavrin report {} {}.txt", date, n);
}

ReportOutcome Diagnostics::make_problem_report(std::string_view reason) {
  std::optional<ReportState> st;
  {
    DiagLock lock(*this, DiagLock::Mode::Wait);
    // Copies what the report needs, so the lock is free again before the log files are read.
    if (DiagState* s = lock.state()) st = ReportState{s->dir, s->run_start, s->pending, s->kind_counts};
  }
  std::string text;
  if (st) {
    ReportFacts facts{services_.os_text(), services_.processor(), services_.cores(), services_.memory_bytes()};
    text = report_text(*st, reason, services_.now(), facts);
    std::vector<std::string> names;
    {
      DiagLock lock(*this, DiagLock::Mode::Wait);
      // Fetched after the text is built, so names listed in the meantime count as well. Log lines
      // written before a name was listed are redacted again with it.
      if (DiagState* s = lock.state()) names = s->redaction_names;
    }
    text = redact(names, text, home_values(services_.env), services_.support_email);
  }
  std::string bytes = crlf(text);

  std::filesystem::path folder = services_.downloads();
  std::error_code ec;
  (void)create_dirs(folder);
  // Taken once, so all names tried carry the same date even when midnight passes.
  std::uint64_t now = services_.now();
  // A new file only: an existing report, or a link planted under its name, is
  // never written through; the next number is taken instead.
  std::filesystem::path path;
  std::optional<File> file;
  std::string failure;
  for (unsigned n = 1; n <= 10000; ++n) {
    path = folder / report_file_name(now, n);
    auto created = File::create_new(path, 0600);  // the user's alone, like the log it quotes
    if (created) {
      file = std::move(created.value());
      break;
    }
    // A taken name leads to the next number. Other errors end the search, and their message
    // becomes the reason noted below.
    if (created.error().code != EEXIST) {
      failure = created.error().message;
      break;
    }
  }
  bool written = false;
  if (file) {
    auto w = file->write_all(bytes);
    auto c = file->close();
    // A write error may show up only at close, so both must succeed before the report counts as
    // saved.
    written = w.ok() && c.ok();
    if (!written) {
      failure = !w.ok() ? w.error().message : c.error().message;
      // Half a report must not stay behind looking like a whole one; if it can't be removed, that
      // is noted.
      if (auto removed = remove_file(path); !removed)
        note_line(fmt::format("report: couldn\xE2\x80\x99t remove the unfinished {}: {}", path.string(),
                              removed.error().message));
    }
  } else if (failure.empty()) {
    // Reached when all 10000 names were taken, as that case sets no error message.
    failure = "no free report name";
  }
  ReportOutcome outcome;
  if (!written) {
    // Nothing to send: the pending report stays for another try.
    note_line(fmt::format("report: couldn\xE2\x80\x99t save the report in {}: {}", folder.string(), failure));
    outcome.toast = "Couldn\xE2\x80\x99t save the report in Downloads.";
    return outcome;
  }
  append_log("report", fmt::format("saved for sending ({})", reason));
  clear_pending_report(true);
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  // The path as built serves when no absolute one can be formed; the report is already saved by
  // then.
  if (ec) full = path;
  note_line(fmt::format("reveal: {}", full.string()));
  reveal_file(full.string(), services_.run);
  outcome.saved = true;
  outcome.file = full;
  // The mail gets the bare file name, without the folder path. Whether the mail program opens
  // changes the toast but not the saved outcome.
  outcome.toast = offer_report_mail(path.filename().string(), services_.support_email, build::version, services_.run,
                                   [this](std::string_view t) { note_line(t); });
  return outcome;
}

}  // namespace zavrin
