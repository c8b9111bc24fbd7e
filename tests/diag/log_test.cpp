/*
 * Runs the diagnostics log on a clock the tests set, then reads the written files back and
 * compares their lines. Starting diagnostics writes a start line; after that append_log takes a
 * kind and a text, while note_line takes one string that is split into the two. A text is
 * redacted, has its line feeds marked, is cut to 2000 characters and is folded into a count when
 * it repeats. The order of calls and the value of now decide what a test sees, because a count is
 * written when a later line pushes it out.
 */
#include <gtest/gtest.h>

#include <thread>

#include "diag/log.h"
#include "support/fake_world.h"

namespace zavrin::test {
namespace {

struct SplitCase {
  const char* note;
  const char* kind;
  const char* text;
};

class SplitNote : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitNote, KindIsTheShortWordBeforeColonBlank) {
  auto [kind, text] = split_note(GetParam().note);
  EXPECT_EQ(kind, GetParam().kind);
  EXPECT_EQ(text, GetParam().text);
}

// The kind is the word before the first colon and blank, provided it has no blank and at most 12
// letters: 12 are accepted below, 13 are not. Otherwise the kind is event and the note stays
// whole. An empty word counts as a kind.
INSTANTIATE_TEST_SUITE_P(Table, SplitNote,
                         ::testing::Values(SplitCase{"update: feed checked", "update", "feed checked"},
                                           SplitCase{"update : feed", "event", "update : feed"},
                                           SplitCase{"abcdefghijkl: twelve", "abcdefghijkl", "twelve"},
                                           SplitCase{"abcdefghijklm: thirteen", "event", "abcdefghijklm: thirteen"},
                                           SplitCase{"no colon here", "event", "no colon here"},
                                           SplitCase{"time:12 ms", "event", "time:12 ms"},
                                           SplitCase{": empty kind", "", "empty kind"},
                                           SplitCase{"two words: x", "event", "two words: x"},
                                           SplitCase{"a: b: c", "a", "b: c"}));

// Diagnostics already started on the world, so its start line is in the log. The member d is built
// after the FakeWorld base and destroyed before it, so it can use the world throughout its life.
struct LogWorld : FakeWorld {
  std::unique_ptr<Diagnostics> d = started();
  // The log lines after the "start" line.
  std::vector<std::string> lines() {
    auto all = read_log_lines(dir());
    if (!all.empty()) all.erase(all.begin());
    return all;
  }
};

TEST(Log, LineFormsWithTimeKindAndTwoBlanks) {
  LogWorld w;
  auto start = read_log_lines(w.dir());
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0], "2024-06-10 06:13:20Z start  Zavrin 2.0.0 \xC2\xB7 " + w.os);
  // The line is time, blank, kind, two blanks, text, so an empty kind leaves three blanks in a
  // row.
  w.d->append_log("", "empty kind");
  w.d->append_log("save", "done");
  EXPECT_EQ(w.lines(), (std::vector<std::string>{"2024-06-10 06:13:20Z   empty kind",
                                                 "2024-06-10 06:13:20Z save  done"}));
  // Plain line feeds end every line; no carriage return anywhere.
  EXPECT_EQ(read_file(log_file_path(w.dir())).find('\r'), std::string::npos);
}

// Folding runs on a fake clock: each step sets the time (seconds after the start)
// and logs a text under a kind.
struct FoldStep {
  int at_seconds;
  const char* kind;
  const char* text;
};
struct FoldCase {
  const char* name;
  std::vector<FoldStep> steps;
  std::vector<std::string> expected;  // lines after the start line, time as "+N"
};

class Folding : public ::testing::TestWithParam<FoldCase> {};

// Expected time of a step. Ticks are 100 ns, 10,000,000 to the second. The product is taken
// signed, so -100 seconds stays negative; adding it as unsigned wraps round to a time before the
// start.
std::string at(int seconds) {
  return log_time_text(kJune10 + static_cast<std::uint64_t>(static_cast<std::int64_t>(seconds) * 10000000));
}

TEST_P(Folding, RepeatsWithinTenSecondsOfTheWrittenLine) {
  LogWorld w;
  for (const auto& s : GetParam().steps) {
    w.now = kJune10 + static_cast<std::uint64_t>(static_cast<std::int64_t>(s.at_seconds) * 10000000);
    w.d->append_log(s.kind, s.text);
  }
  std::vector<std::string> expected;
  for (const auto& e : GetParam().expected) {
    std::size_t sp = e.find(' ');
    expected.push_back(at(std::stoi(e.substr(1, sp - 1))) + e.substr(sp));
  }
  EXPECT_EQ(w.lines(), expected);
}

// A text equal to the last written one within 10 s is counted, not written. The count line comes
// out just before the next written line and carries the time of the line it repeats: repeats at 2
// and 3 give a line at +1. The window runs from the written line, so with steps at 0, 9 and 12 the
// last is written anew, though 3 s after the repeat. The kind is not compared, and a clock set
// back still folds.
INSTANTIATE_TEST_SUITE_P(
    Table, Folding,
    ::testing::Values(
        FoldCase{"three_then_other",
                 {{1, "a", "x"}, {2, "a", "x"}, {3, "a", "x"}, {4, "b", "y"}},
                 {"+1 a  x", "+1 a  (the same 2 more times)", "+4 b  y"}},
        FoldCase{"single_repeat_no_s", {{1, "a", "x"}, {2, "a", "x"}, {3, "a", "y"}},
                 {"+1 a  x", "+1 a  (the same 1 more time)", "+3 a  y"}},
        FoldCase{"every_five_seconds",
                 {{0, "a", "x"}, {5, "a", "x"}, {10, "a", "x"}},
                 {"+0 a  x", "+0 a  (the same 1 more time)", "+10 a  x"}},
        FoldCase{"window_counts_from_written_line",
                 {{0, "a", "x"}, {9, "a", "x"}, {12, "a", "x"}},
                 {"+0 a  x", "+0 a  (the same 1 more time)", "+12 a  x"}},
        FoldCase{"other_kind_same_text_folds", {{1, "a", "x"}, {2, "b", "x"}}, {"+1 a  x"}},
        FoldCase{"clock_set_back_folds", {{5, "a", "x"}, {-100, "a", "x"}, {6, "a", "z"}},
                 {"+5 a  x", "+5 a  (the same 1 more time)", "+6 a  z"}},
        FoldCase{"unwritten_repeat_at_end_stays_unwritten", {{1, "a", "x"}, {2, "a", "x"}}, {"+1 a  x"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Log, TenSecondsExactlyIsANewLine) {
  LogWorld w;
  w.d->append_log("a", "x");
  w.now += 99999999;
  w.d->append_log("a", "x");
  w.now += 1;  // now 10 s (100,000,000 ticks) after the written line
  w.d->append_log("a", "x");
  auto l = w.lines();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1].substr(21), "a  (the same 1 more time)");
  EXPECT_EQ(l[2].substr(21), "a  x");
}

TEST(Log, LineFeedsMarkedAndTextCutAt2000Characters) {
  LogWorld w;
  w.d->append_log("a", "one\ntwo\nthree");
  // 1999 "é" (2 bytes each) then "xyz": the cut keeps 2000 characters, not bytes.
  std::string long_text;
  for (int i = 0; i < 1999; ++i) long_text += "\xC3\xA9";
  w.d->append_log("a", long_text + "xyz");
  // Moves past the 10-second window; otherwise the next text, equal to the last one after the cut,
  // would be folded instead of written.
  w.now += 60 * kSecond;
  // Differs only after character 2000: the same text for the repeat test.
  w.d->append_log("a", long_text + "x");
  w.d->append_log("a", long_text + "xQQ");
  w.d->append_log("a", "end");
  auto l = w.lines();
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0].substr(21), "a  one \xE2\x8F\x8E two \xE2\x8F\x8E three");
  EXPECT_EQ(l[1].substr(24), long_text + "x");
  EXPECT_EQ(l[2].substr(24), long_text + "x");
  EXPECT_EQ(l[3].substr(21), "a  (the same 1 more time)");
}

TEST(Log, MarkersCountTowardsTheCut) {
  LogWorld w;
  std::string text(1997, 'a');
  // The input has 1997 + 1 + 3 = 2001 characters. The line feed turns into a marker of three
  // (blank, symbol, blank) before the cut; cutting first would let the text grow to 2002.
  w.d->append_log("k", text + "\nbcd");
  auto l = w.lines();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].substr(24), text + " \xE2\x8F\x8E ");  // 1997 + 3 = 2000
}

TEST(Log, InvalidUtf8IsRepairedSoTheLogStaysReadable) {
  LogWorld w;
  // FF cannot occur in UTF-8, so it is replaced by U+FFFD and the rest of the text is kept.
  w.d->append_log("a", std::string("bad \xFF byte"));
  auto l = w.lines();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].substr(21), "a  bad \xEF\xBF\xBD byte");
}

TEST(Log, CapAfter3000LinesThenNothing) {
  LogWorld w;
  // The start line was the first of this run's lines.
  for (int i = 2; i <= 3000; ++i) w.d->append_log("n", "line " + std::to_string(i));
  w.d->append_log("n", "line 3001");
  w.d->append_log("n", "line 3002");
  w.d->append_log("n", "line 3002");  // a repeat after the cap: no repeat line either
  w.d->append_log("n", "line 3003");
  auto all = read_log_lines(w.dir());
  ASSERT_EQ(all.size(), 3001u);
  EXPECT_EQ(all[2999].substr(21), "n  line 3000");
  EXPECT_EQ(all[3000].substr(21), "log  (that's enough for one run: nothing more is kept)");
  auto snap_counts = [&] {
    DiagLock lock(*w.d, DiagLock::Mode::Wait);
    return lock.state()->kind_counts;
  }();
  ASSERT_EQ(snap_counts.size(), 2u);
  EXPECT_EQ(snap_counts[1].kind, "n");
  EXPECT_EQ(snap_counts[1].count, 3003u);
}

TEST(Log, RepeatLineStillWrittenRightAtTheCap) {
  LogWorld w;
  for (int i = 2; i <= 3000; ++i) w.d->append_log("n", "line " + std::to_string(i));
  // Held back as a repeat of the last written line. Its count line is still allowed at the cap, so
  // the file ends up with 3000 lines, the count line and the cap line, 3002.
  w.d->append_log("n", "line 3000");  // repeat of line 3000
  w.d->append_log("n", "other");      // 3001st: repeat line first, then the cap line
  auto all = read_log_lines(w.dir());
  ASSERT_EQ(all.size(), 3002u);
  EXPECT_EQ(all[3000].substr(21), "n  (the same 1 more time)");
  EXPECT_EQ(all[3001].substr(21), "log  (that's enough for one run: nothing more is kept)");
}

struct RotateCase {
  std::uint64_t size;
  bool rotates;
};
class Rotation : public ::testing::TestWithParam<RotateCase> {};

// The size is tested before the new line is added: a log of exactly 262144 bytes still grows by
// the 5 bytes of next and its line feed. Past that, the log replaces the old part, whose earlier
// text is lost, and a new log begins.
TEST_P(Rotation, MovesTheLogAsideOnlyAbove256KiB) {
  TempDir t;
  write_file(old_log_file_path(t.path()), "old part\n");
  write_file(log_file_path(t.path()), std::string(GetParam().size - 1, 'x') + "\n");
  write_log_file_line(t.path(), "next");
  std::string current = read_file(log_file_path(t.path()));
  std::string old = read_file(old_log_file_path(t.path()));
  if (GetParam().rotates) {
    EXPECT_EQ(current, "next\n");
    EXPECT_EQ(old.size(), GetParam().size);
  } else {
    EXPECT_EQ(current.size(), GetParam().size + 5);
    EXPECT_EQ(old, "old part\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Boundary, Rotation,
                         ::testing::Values(RotateCase{262143, false}, RotateCase{262144, false},
                                           RotateCase{262145, true}, RotateCase{300000, true}));

struct TimeCase {
  std::uint64_t ticks;
  const char* text;
};
class TimeText : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeText, UtcSecondsCut) {
  EXPECT_EQ(log_time_text(GetParam().ticks), GetParam().text);
  std::string iso = GetParam().text;
  iso[iso.find(' ')] = 'T';
  EXPECT_EQ(iso_time_text(GetParam().ticks), iso);
}

// Times before 1970 are shown as the start of 1970, and part of a second is cut, not rounded:
// 9,999,999 ticks after 06:13:20 is still 06:13:20. Other rows try the leap day of 2000 and a year
// of five digits.
INSTANTIATE_TEST_SUITE_P(Table, TimeText,
                         ::testing::Values(TimeCase{kUnixEpochTicks, "1970-01-01 00:00:00Z"},
                                           TimeCase{0, "1970-01-01 00:00:00Z"},
                                           TimeCase{kUnixEpochTicks - 1, "1970-01-01 00:00:00Z"},
                                           TimeCase{kJune10 + 9999999, "2024-06-10 06:13:20Z"},
                                           TimeCase{kUnixEpochTicks + 951782400ull * kSecond, "2000-02-29 00:00:00Z"},
                                           TimeCase{kUnixEpochTicks + 4102444799ull * kSecond, "2099-12-31 23:59:59Z"},
                                           TimeCase{kUnixEpochTicks + 253402300800ull * kSecond,
                                                    "10000-01-01 00:00:00Z"}));

TEST(Log, RunIdIsWholeMilliseconds) {
  // A millisecond is 10,000 ticks, so 12345 ticks are cut to 1 ms. The id counts from 1970, and an
  // earlier time gives 0.
  EXPECT_EQ(run_id_text(kJune10 + 12345), "1718000000001");
  EXPECT_EQ(run_id_text(kUnixEpochTicks), "0");
  EXPECT_EQ(run_id_text(5), "0");
}

TEST(Log, ReadLinesOldPartFirstAndLineEndRules) {
  TempDir t;
  EXPECT_TRUE(read_log_lines(t.path()).empty());
  // A carriage return before the line feed is dropped, an empty line is kept, and a last line with
  // no line feed still counts.
  write_file(log_file_path(t.path()), "c\r\n\nd");
  EXPECT_EQ(read_log_lines(t.path()), (std::vector<std::string>{"c", "", "d"}));
  write_file(old_log_file_path(t.path()), "a\nb\n");
  EXPECT_EQ(read_log_lines(t.path()), (std::vector<std::string>{"a", "b", "c", "", "d"}));
  // C3 opens a two-byte character and a blank cannot follow it, so this old part is invalid and
  // yields no line.
  write_file(old_log_file_path(t.path()), "bad \xC3 utf8\n");
  EXPECT_EQ(read_log_lines(t.path()), (std::vector<std::string>{"c", "", "d"}));
}

TEST(Log, BusyLockDropsTheLineWithoutCounting) {
  LogWorld w;
  {
    DiagLock lock(*w.d, DiagLock::Mode::Wait);
    // Same thread: must neither deadlock nor write.
    w.d->append_log("mine", "dropped");
    // Joined inside the block, so the other thread makes its attempt while the lock is still held.
    std::thread other([&] { w.d->append_log("other", "dropped too"); });
    other.join();
  }
  w.d->append_log("after", "kept");
  auto l = w.lines();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].substr(21), "after  kept");
  DiagLock lock(*w.d, DiagLock::Mode::Wait);
  for (const auto& kc : lock.state()->kind_counts) EXPECT_TRUE(kc.kind == "start" || kc.kind == "after") << kc.kind;
}

TEST(Log, NothingBeforeStart) {
  FakeWorld w;
  Diagnostics d(w.services());
  d.append_log("a", "x");
  EXPECT_FALSE(std::filesystem::exists(w.dir()));
}

TEST(Log, LinesAreRedactedWithTheCurrentNames) {
  LogWorld w;
  w.d->add_redaction_names({"Anna Lind"});
  w.d->append_log("read", "by Anna Lind: /x/01 Intro.wav");
  auto l = w.lines();
  ASSERT_EQ(l.size(), 1u);
  // The file name is hidden, but its folder and extension stay.
  EXPECT_EQ(l[0].substr(21), "read  by <name>: /x/<file>.wav");
}

}  // namespace
}  // namespace zavrin::test

namespace zavrin::test {
namespace {

TEST(Note, StandardErrorGetsTheTextUnchangedTheLogItsKindAndRedaction) {
  FakeWorld w;
  w.env["HOME"] = "/home/anna";
  auto d = w.started();
  ::testing::internal::CaptureStderr();
  d->note_line("update: saved /home/anna/x.wav for me@mail.org");
  d->note_line("plain words");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "update: saved /home/anna/x.wav for me@mail.org\nplain words\n");
  auto all = read_log_lines(w.dir());
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].substr(21), "update  saved ~/<file>.wav for <email>");
  EXPECT_EQ(all[2].substr(21), "event  plain words");
}

TEST(Note, BeforeStartOnlyStandardError) {
  FakeWorld w;
  Diagnostics d(w.services());
  ::testing::internal::CaptureStderr();
  d.note_line("early: words");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "early: words\n");
  EXPECT_FALSE(std::filesystem::exists(w.dir()));
}

TEST(StartUpFailures, AFolderThatCannotBeMadeIsIgnored) {
  FakeWorld w;
  // A plain file where the folder belongs keeps folders from being made beneath it. The calls that
  // follow must cope without throwing, and the snapshot still exists, with no pending report.
  write_file(w.app_data(), "a file, not a folder");
  Diagnostics d(w.services());
  d.start(w.app_data());
  d.append_log("a", "x");
  d.mark_clean_exit("quit");
  d.clear_pending_report(false);
  ASSERT_TRUE(d.snapshot());
  EXPECT_FALSE(d.snapshot()->pending);
}

}  // namespace
}  // namespace zavrin::test
