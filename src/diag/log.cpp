/*
 * Turns notes into dated, redacted lines in a size-limited pair of log files, and reads those
 * lines back for a report. A note is counted by kind, redacted, folded to one line, compared with
 * the line before it and then appended, all under the diagnostics lock. The state behind that lock
 * holds the last line, its repeat count and the number of lines this run. The time texts have a
 * fixed width, so comparing them as text also compares them in time.
 */
#include "diag/log.h"

#include <fmt/format.h>

#include <optional>
#include <system_error>

#include "diag/redact.h"
#include "diag/state.h"
#include "platform/files.h"
#include "util/utf8.h"

namespace zavrin {

std::filesystem::path log_file_path(const std::filesystem::path& dir) { return dir / "zavrin.log"; }
std::filesystem::path old_log_file_path(const std::filesystem::path& dir) { return dir / "zavrin.log.1"; }

std::pair<std::string, std::string> split_note(std::string_view text) {
  std::size_t at = text.find(": ");
  // "open: x" gives kind "open" and text "x"; "could not open: x" has blanks before the colon, so
  // it stays whole as an "event".
  if (at != std::string_view::npos && at <= 12 && text.substr(0, at).find(' ') == std::string_view::npos) {
    return {std::string(text.substr(0, at)), std::string(text.substr(at + 2))};
  }
  return {"event", std::string(text)};
}

std::string fold_line_text(std::string_view redacted) {
  std::string out;
  out.reserve(redacted.size());
  for (char c : redacted) {
    if (c == '\n') {
      out += " \xE2\x8F\x8E ";
    } else {
      out += c;
    }
  }
  // Cut after folding, so the line feed marks count towards the limit too.
  out.resize(utf8::prefix_bytes(out, kLogLineChars));
  return out;
}

void write_log_file_line(const std::filesystem::path& dir, std::string_view line) {
  std::filesystem::path file = log_file_path(dir);
  // Never through a link and only into a regular file: a link planted as the log
  // would have each line appended to whatever it points at.
  auto open_log = [&]() -> std::optional<File> {
    auto f = File::open_append(file, 0600);
    if (!f) return std::nullopt;
    auto info = f->info();
    if (!info || !info->regular) return std::nullopt;
    // A log made by an older version may be readable by everyone.
    if ((info->mode & 077) != 0) (void)f->set_mode(0600);
    return std::move(f.value());
  };
  auto f = open_log();
  if (!f) return;
  // The size is checked before the append: a log of exactly 262144 bytes still takes this line,
  // and the next call moves it aside.
  if (auto info = f->info(); info && info->size > kLogRotateBytes) {
    (void)f->close();
    std::error_code ec;
    // Replaces the previous zavrin.log.1. If the rename fails, the reopened file is the same log
    // and the line is still added to it.
    std::filesystem::rename(file, old_log_file_path(dir), ec);
    f = open_log();
    if (!f) return;
  }
  std::string data(line);
  data += '\n';
  (void)f->write_all(data);
}

namespace {
struct Civil {
  std::int64_t year;
  unsigned month, day, hour, minute, second;
};

// Days since 1970 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
Civil civil_from_seconds(std::uint64_t secs) {
  std::int64_t days = static_cast<std::int64_t>(secs / 86400);
  std::uint64_t rest = secs % 86400;
  // Counts days from 1 March of year 0, so that a leap day is the last day of its year. Day 0 of
  // 1970 becomes 719468, which gives era 4 and day 135080 of that era.
  std::int64_t z = days + 719468;
  std::int64_t era = z / 146097;
  std::int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. For 1970-01-01: (135080 - 92 + 3 - 0) / 365 =
  // 369, so the March-based year is 1969 and the day in it 306.
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. Day 306 gives month 10, which is January, and day 1.
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February still belong to the March-based year before, so 1969 becomes 1970 here.
  if (m <= 2) ++y;
  return Civil{y, static_cast<unsigned>(m), static_cast<unsigned>(d), static_cast<unsigned>(rest / 3600),
               static_cast<unsigned>(rest % 3600 / 60), static_cast<unsigned>(rest % 60)};
}

std::string time_text(std::uint64_t ticks, char sep) {
  // A tick is 100 ns. The comparison comes first because the unsigned subtraction would wrap for
  // times before 1970.
  std::uint64_t secs = ticks >= kUnixEpochTicks ? (ticks - kUnixEpochTicks) / 10000000 : 0;
  Civil c = civil_from_seconds(secs);
  return fmt::format("{:04}-{:02}-{:02}{}{:02}:{:02}:{:02}Z", c.year, c.month, c.day, sep, c.hour, c.minute,
                     c.second);
}

// The log is read whole for the report and the start; it stays near 512 KiB, so
// anything far larger is not ours to read.
constexpr std::uint64_t kLogReadLimit = 16u << 20;

std::string read_text_file(const std::filesystem::path& path) {
  auto text = read_whole_file(path, kLogReadLimit, /*follow_links=*/false);
  // One bad byte drops the whole file, which is why append_log repairs its input before writing.
  if (!text || !utf8::is_valid(*text)) return {};
  return std::move(text.value());
}
}  // namespace

std::string log_time_text(std::uint64_t ticks) { return time_text(ticks, ' '); }
std::string iso_time_text(std::uint64_t ticks) { return time_text(ticks, 'T'); }

std::string run_id_text(std::uint64_t ticks) {
  if (ticks < kUnixEpochTicks) return "0";
  return std::to_string((ticks - kUnixEpochTicks) / 10000);
}

// A line feed at the very end adds no empty last line, while blank lines in between are kept:
// "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(pos));
      break;
    }
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    pos = end + 1;
  }
  return lines;
}

std::vector<std::string> read_log_lines(const std::filesystem::path& dir) {
  std::vector<std::string> lines = split_lines(read_text_file(old_log_file_path(dir)));
  for (auto& l : split_lines(read_text_file(log_file_path(dir)))) lines.push_back(std::move(l));
  return lines;
}

void Diagnostics::append_log(std::string_view kind_in, std::string_view text) {
  DiagLock lock(*this, DiagLock::Mode::Try);
  DiagState* s = lock.state();
  // Without the state the note is dropped, neither counted nor written.
  if (!s) return;
  // Bad UTF-8 in one note must not make the whole log unreadable later.
  std::string kind = utf8::repaired(kind_in);
  bool counted = false;
  // Counted before the repeat check and the line limit, so the report's totals include notes that
  // never reach the file.
  for (auto& kc : s->kind_counts) {
    if (kc.kind == kind) {
      ++kc.count;
      counted = true;
      break;
    }
  }
  if (!counted) s->kind_counts.push_back(KindCount{kind, 1});

  std::string line = fold_line_text(
      redact(s->redaction_names, utf8::repaired(text), home_values(services_.env), services_.support_email));
  std::uint64_t now = services_.now();
  // The window runs from the line that was written, as repeats don't move last_time. The same text
  // at 0, 5 and 10 s is written, counted, then written again after a "1 more time" line. A clock
  // set back also counts as a repeat.
  bool repeat = line == s->last_text &&
                (now < s->last_time || now - s->last_time <= kRepeatWindowTicks);
  if (repeat) {
    ++s->repeat_count;
    return;
  }
  if (s->repeat_count > 0 && s->lines_this_run <= kLogLinesPerRun) {
    write_log_file_line(s->dir, fmt::format("{} {}  (the same {} more time{})", log_time_text(s->last_time),
                                            s->last_kind, s->repeat_count, s->repeat_count == 1 ? "" : "s"));
  }
  s->last_text = line;
  s->last_time = now;
  s->last_kind = kind;
  s->repeat_count = 0;
  ++s->lines_this_run;
  if (s->lines_this_run <= kLogLinesPerRun) {
    write_log_file_line(s->dir, fmt::format("{} {}  {}", log_time_text(now), kind, line));
  } else if (s->lines_this_run == kLogLinesPerRun + 1) {
    write_log_file_line(s->dir,
                        fmt::format("{} log  (that's enough for one run: nothing more is kept)", log_time_text(now)));
  }
}

}  // namespace zavrin
