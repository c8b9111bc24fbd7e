/*
 * Tests the problem report from its parts up to the finished file. Tables cover the wording of
 * reasons, problem counts and memory size, then the choice of log lines is tested on plain
 * vectors. The ProblemReport tests run Diagnostics inside a fake world whose clock, environment,
 * folders and commands the test controls. Files describing an earlier run have to be written
 * before started(), which picks them up; after make_problem_report the tests read back the report,
 * the log and the remaining state.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "diag/log.h"
#include "diag/report.h"
#include "support/fake_world.h"

namespace zavrin::test {
namespace {

// The lookup is case-sensitive, and an unknown reason is passed through unchanged: "Crash" stays
// "Crash" and does not become the crash sentence.
TEST(Report, ReasonSentences) {
  EXPECT_EQ(report_reason_text("problem"), "Sent with Report a Problem\xE2\x80\xA6 (from the menu).");
  EXPECT_EQ(report_reason_text("crash"), "Zavrin quit unexpectedly last time.");
  EXPECT_EQ(report_reason_text("unclean"),
            "Zavrin didn\xE2\x80\x99t close normally last time (it was force quit, froze, or the computer lost power).");
  EXPECT_EQ(report_reason_text("Crash"), "Crash");
  EXPECT_EQ(report_reason_text(""), "");
}

struct CountsCase {
  std::vector<KindCount> counts;
  const char* text;
};
class ProblemCounts : public ::testing::TestWithParam<CountsCase> {};

TEST_P(ProblemCounts, KindsNamingAProblemInListOrder) {
  EXPECT_EQ(problem_counts_text(GetParam().counts), GetParam().text);
}

// A kind is matched by a piece of its name, in lower case only: "unfailing" is listed while
// "Failed" is not. Counts do not affect the order, so "panicky 1" stays ahead of "crashes 4".
INSTANTIATE_TEST_SUITE_P(
    Table, ProblemCounts,
    ::testing::Values(CountsCase{{{"start", 1}, {"fatal", 1}, {"update", 5}, {"error", 2}}, "fatal 1, error 2"},
                      CountsCase{{{"start", 1}, {"quit", 1}}, "nothing went wrong"},
                      CountsCase{{}, "nothing went wrong"},
                      CountsCase{{{"Failed", 3}, {"unfailing", 2}}, "unfailing 2"},
                      CountsCase{{{"panicky", 1}, {"crashes", 4}, {"save-error", 7}}, "panicky 1, crashes 4, save-error 7"}));

struct MemoryCase {
  std::uint64_t bytes;
  const char* text;
};
class Memory : public ::testing::TestWithParam<MemoryCase> {};
// A GB is 2^30 bytes here. The second and third rows are exact ties: 7.75 rounds up to 7.8 and
// 7.25 down to 7.2, each to the even digit. Zero bytes means the size is unknown and prints "?".
TEST_P(Memory, OneDecimalHalfToEven) { EXPECT_EQ(memory_text(GetParam().bytes), GetParam().text); }
INSTANTIATE_TEST_SUITE_P(Table, Memory,
                         ::testing::Values(MemoryCase{17179869184ull, "16.0 GB"}, MemoryCase{8321499136ull, "7.8 GB"},
                                           MemoryCase{7784628224ull, "7.2 GB"}, MemoryCase{0, "?"},
                                           MemoryCase{1073741824ull / 2, "0.5 GB"}));

// All lines share one stamp, so the number at the end is what tells which lines were picked.
std::vector<std::string> numbered_lines(int n, const std::string& stamp = "2024-06-01 00:00:00Z") {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(stamp + " event  line " + std::to_string(i));
  return out;
}

// The threshold lies after every stamp, so no line can start the selection and the fallback
// applies: of 1000 lines, indexes 600 to 999. Shorter logs are returned whole.
TEST(ReportLog, WithoutALineAtTheThresholdTheLast400) {
  auto lines = numbered_lines(1000);
  auto picked = select_report_log_lines(lines, "2030-01-01 00:00:00Z");
  ASSERT_EQ(picked.size(), 400u);
  EXPECT_EQ(picked.front(), lines[600]);
  EXPECT_EQ(picked.back(), lines[999]);
  EXPECT_EQ(select_report_log_lines(numbered_lines(250), "2030-01-01 00:00:00Z").size(), 250u);
  EXPECT_TRUE(select_report_log_lines({}, "x").empty());
}

TEST(ReportLog, StartsAtTheFirstLineAtOrAfterTheThreshold) {
  // "short" sorts after the threshold as plain text, yet it must not start the selection because
  // it has no stamp. Once index 2 has started it, later lines are kept even without a time.
  std::vector<std::string> lines = {"2026-03-01 09:14:59Z event  before", "short",
                                    "2026-03-01 09:15:00Z event  at", "tail without time", "2026-03-02 00:00:00Z x"};
  auto picked = select_report_log_lines(lines, "2026-03-01 09:15:00Z");
  EXPECT_EQ(picked, (std::vector<std::string>(lines.begin() + 2, lines.end())));
}

TEST(ReportLog, BudgetOf200000BytesKeepsTheLineThatCrossesIt) {
  std::vector<std::string> lines = {"2026-03-01 09:15:00Z start"};
  std::string stamp = "2026-03-01 09:16:00Z ";
  // Each line is padded to 1500 bytes including its stamp. Counting back from the newest, 133
  // lines make 199500 bytes; the 134th crosses 200000 and is still kept, so the start line falls
  // out.
  for (int i = 0; i < 300; ++i) lines.push_back(stamp + std::string(1500 - stamp.size(), 'x'));
  auto picked = select_report_log_lines(lines, "2026-03-01 09:15:00Z");
  ASSERT_EQ(picked.size(), 134u);
  EXPECT_EQ(picked.back(), lines.back());
  // One huge newest line is always taken.
  std::vector<std::string> huge = {"2026-03-01 09:15:00Z a", std::string(300000, 'y')};
  EXPECT_EQ(select_report_log_lines(huge, "2026-03-01 09:15:00Z").size(), 1u);
}

struct ReportWorld : FakeWorld {
  // The report's lines as joined: split at every CRLF, so the final empty line
  // shows as a last "" entry.
  std::vector<std::string> report_lines(const ReportOutcome& o) {
    std::string bytes = read_file(o.file);
    // A file shorter than two bytes fails here too, so this helper is not for the empty report.
    EXPECT_EQ(bytes.size() >= 2 ? bytes.substr(bytes.size() - 2) : "", "\r\n");
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (true) {
      std::size_t end = bytes.find("\r\n", pos);
      std::string line = bytes.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      // The text was cut at each CRLF, so a line feed still inside a piece had no carriage return
      // before it.
      EXPECT_EQ(line.find('\n'), std::string::npos) << "bare line feed in " << line;
      out.push_back(line);
      if (end == std::string::npos) break;
      pos = end + 2;
    }
    return out;
  }
};

TEST(ProblemReport, MenuReportWithoutPendingReport) {
  ReportWorld w;
  auto d = w.started();
  // Moves the clock from 06:13:20 to 06:14:50, so that the start time and the report time can be
  // told apart.
  w.now += 90 * kSecond;
  auto o = d->make_problem_report("problem");
  ASSERT_TRUE(o.saved);
  EXPECT_EQ(o.file, w.downloads() / "Zavrin report 2024-06-10.txt");
  std::vector<std::string> expected = {
      "Zavrin report",
      "",
      "What happened: Sent with Report a Problem\xE2\x80\xA6 (from the menu).",
      "This run: started 2024-06-10 06:13:20Z; report made 2024-06-10 06:14:50Z",
      "",
      "Zavrin: 2.0.0 (native)",
      "System: " + w.os,
      "Processor: Test CPU \xC2\xB7 8 cores",
      "Memory: 16.0 GB",
      "This run so far: nothing went wrong",
      "",
      "Log (the run that ended and this one; names, folders and emails taken out):",
      "  2024-06-10 06:13:20Z start  Zavrin 2.0.0 \xC2\xB7 " + w.os,
      ""};
  // The log part ends with the start line: the "report" and "reveal" entries are written after the
  // text is put together, so they appear in the log file but not in this report.
  EXPECT_EQ(w.report_lines(o), expected);
  // Then the "report" and "reveal" lines; the file shown and the mail program asked.
  auto log = read_log_lines(w.dir());
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 2], "2024-06-10 06:14:50Z report  saved for sending (problem)");
  EXPECT_EQ(log.back(), "2024-06-10 06:14:50Z reveal  " + o.file.string());
  // Only the first and last commands are pinned down, as revealing a file may add an xdg-open when
  // gdbus fails.
  ASSERT_GE(w.commands.size(), 2u);
  EXPECT_EQ(w.commands[0][0], "gdbus");
  EXPECT_EQ(w.commands.back(), (std::vector<std::string>{"xdg-mime", "query", "default", "x-scheme-handler/mailto"}));
  EXPECT_EQ(o.toast, "The report is in Downloads. Email it to support@zavrin.app.");
}

TEST(ProblemReport, PendingCrashAddsAlsoAndThatRunAndIsThenForgotten) {
  ReportWorld w;
  // A running.json left behind marks a run that did not close normally, and its fatal flag makes
  // that a crash. The first log line is one second older than that run and must stay out of the
  // report.
  write_file(w.dir() / "running.json", R"({"fatal":true,"started":"2024-06-10T05:00:00Z","version":"1.9.0"})");
  write_file(w.dir() / "zavrin.log", "2024-06-10 04:59:59Z event  too early\n2024-06-10 05:00:00Z start  old run\n");
  auto d = w.started();
  d->append_log("error", "could not read");
  auto o = d->make_problem_report("problem");
  ASSERT_TRUE(o.saved);
  auto lines = w.report_lines(o);
  ASSERT_GE(lines.size(), 16u);
  // The "Also" and "That run" lines push everything below down by two compared with the plain menu
  // report: the counts move from index 9 to 11, the first log line from 12 to 14.
  EXPECT_EQ(lines[3], "Also: Zavrin quit unexpectedly last time.");
  EXPECT_EQ(lines[4], "That run: started 2024-06-10 05:00:00Z, last heard of 2024-06-10 05:00:00Z (Zavrin 1.9.0)");
  EXPECT_EQ(lines[11], "This run so far: error 1");
  EXPECT_EQ(lines[14], "  2024-06-10 05:00:00Z start  old run");
  // A saved report uses up the pending one, both in memory and on disk; otherwise the same crash
  // would be reported again.
  EXPECT_FALSE(d->snapshot()->pending);
  EXPECT_FALSE(std::filesystem::exists(w.dir() / "pending.json"));
}

TEST(ProblemReport, CrashReasonHasNoAlsoLineAndUnknownsShow) {
  ReportWorld w;
  // Version and last sign of life are left out on purpose, to get the "?" and "unknown"
  // placeholders.
  write_file(w.dir() / "pending.json", R"({"kind":"unclean","started":"2024-06-10T05:00:00Z"})");
  auto d = w.started();
  auto lines = w.report_lines(d->make_problem_report("unclean"));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[2], "What happened: Zavrin didn\xE2\x80\x99t close normally last time (it was force quit, froze, or "
                      "the computer lost power).");
  // "That run" follows the reason directly: an "Also" line would only repeat what the reason
  // already says.
  EXPECT_EQ(lines[3], "That run: started 2024-06-10 05:00:00Z, last heard of unknown (Zavrin ?)");
  // A second report: no pending report any more, neither line.
  auto again = w.report_lines(d->make_problem_report("crash"));
  EXPECT_EQ(again[3].substr(0, 10), "This run: ");
}

TEST(ProblemReport, EverythingIsRedactedWithTheNamesKnownNow) {
  ReportWorld w;
  w.env["HOME"] = "/home/anna";
  auto d = w.started();
  d->append_log("read", "Lena Berg: /home/anna/Music/Lena Berg - Intro.wav");
  // The name is added after the line was logged, so redaction at logging time could not have
  // caught it. The report has to redact the old lines again with the current list.
  d->add_redaction_names({"Lena Berg"});
  std::string text = read_file(d->make_problem_report("problem").file);
  EXPECT_EQ(text.find("Lena"), std::string::npos);
  EXPECT_EQ(text.find("/home/anna"), std::string::npos);
  EXPECT_NE(text.find("read  <name>: ~/Music/<file>.wav"), std::string::npos);
}

TEST(ProblemReport, SameDayReportsAreNumberedAndNothingIsOverwritten) {
  ReportWorld w;
  auto d = w.started();
  std::filesystem::create_directories(w.downloads());
  // A link planted under the next name must not be written through.
  auto victim = w.temp.path() / "victim.txt";
  write_file(victim, "keep me");
  // The link makes the " 2" name count as taken, so the second report moves on to " 3" and the
  // link's target keeps its content.
  ASSERT_EQ(::symlink(victim.c_str(), (w.downloads() / "Zavrin report 2024-06-10 2.txt").c_str()), 0);
  auto first = d->make_problem_report("problem");
  auto second = d->make_problem_report("problem");
  auto third = d->make_problem_report("problem");
  EXPECT_EQ(first.file.filename(), "Zavrin report 2024-06-10.txt");
  EXPECT_EQ(second.file.filename(), "Zavrin report 2024-06-10 3.txt");
  EXPECT_EQ(third.file.filename(), "Zavrin report 2024-06-10 4.txt");
  EXPECT_EQ(read_file(victim), "keep me");
  // One day later the date in the name changes, and numbering starts over with the plain name.
  w.now += 86400 * kSecond;
  EXPECT_EQ(d->make_problem_report("problem").file.filename(), "Zavrin report 2024-06-11.txt");
}

TEST(ProblemReport, UnwritableFolderIsNotPresentedAsReady) {
  ReportWorld w;
  write_file(w.dir() / "pending.json", R"({"kind":"crash","started":"S"})");
  // A regular file in the folder's place keeps the folder from being created, so saving has to
  // fail.
  write_file(w.downloads(), "a file where the folder should be");
  auto d = w.started();
  auto o = d->make_problem_report("crash");
  EXPECT_FALSE(o.saved);
  EXPECT_EQ(o.toast, "Couldn\xE2\x80\x99t save the report in Downloads.");
  EXPECT_TRUE(w.commands.empty());  // nothing shown, nothing mailed
  // After a failed save the pending crash must survive in memory and on disk, or it would be lost
  // without ever having been reported.
  ASSERT_TRUE(d->snapshot()->pending);
  EXPECT_EQ(d->snapshot()->pending->kind, "crash");
  EXPECT_TRUE(std::filesystem::exists(w.dir() / "pending.json"));
  auto log = read_log_lines(w.dir());
  // The stamp takes 20 characters and a space follows, so the kind starts at index 21; "report"
  // and its two spaces make 8.
  EXPECT_EQ(log.back().substr(21, 8), "report  ");
  EXPECT_NE(log.back().find("couldn\xE2\x80\x99t save"), std::string::npos);
}

// started() is not called here, so there is no state to report on. The call still counts as saved
// and leaves a file of zero bytes.
TEST(ProblemReport, WithoutDiagnosticsAnEmptyFile) {
  ReportWorld w;
  Diagnostics never(w.services());
  auto o = never.make_problem_report("problem");
  ASSERT_TRUE(o.saved);
  EXPECT_EQ(std::filesystem::file_size(o.file), 0u);
}

}  // namespace
}  // namespace zavrin::test
