/*
 * Drives Diagnostics in a fake world whose clock starts at 2024-06-10 06:13:20Z and checks what it
 * leaves in running.json, pending.json and zavrin.log. Tests seed those files before started() to
 * play an earlier run, or overwrite them afterwards to play a record that changed underneath.
 * Start-up turns a record left behind into a pending report, a clean exit removes the run's own
 * record, and heartbeats and fatal errors update it in place. The last tests call record_fatal
 * while the diagnostics lock is held, first by the same thread, then by another.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "diag/json_file.h"
#include "diag/log.h"
#include "support/fake_world.h"

namespace zavrin::test {
namespace {

// Appended directly to the start line in the log, hence the leading space. The escapes are UTF-8
// bytes for a middle dot and a curly apostrophe. A hex escape swallows every hex digit after it,
// so a letter from a to f must not directly follow one.
const std::string kUnclean = " \xC2\xB7 the last run didn\xE2\x80\x99t close normally";
const std::string kCrash = " \xC2\xB7 the last run quit unexpectedly";

// One earlier state of the folder and what start-up must make of it. A null pointer leaves the
// file absent, which is a different case from a file with unusable content.
struct StartCase {
  const char* name;
  const char* running;  // nullptr: no file
  const char* pending;  // nullptr: no file
  const char* log;      // nullptr: no log
  bool has_report;
  // Filled in the order kind, started, ended, version; compared only when has_report is true.
  PendingReport expected;
  // Suffix expected on the start line; empty when there is nothing to report.
  std::string reason;
};

class StartUp : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartUp, EarlierRunBecomesThePendingReport) {
  const StartCase& c = GetParam();
  FakeWorld w;
  if (c.running) write_file(w.dir() / "running.json", c.running);
  if (c.pending) write_file(w.dir() / "pending.json", c.pending);
  if (c.log) write_file(w.dir() / "zavrin.log", c.log);
  // Kept so that a later comparison can tell a rewritten pending.json from an untouched one.
  std::string pending_before = c.pending ? c.pending : "";
  auto d = w.started();

  auto snap = d->snapshot();
  ASSERT_TRUE(snap);
  // Must be an ASSERT, because the checks below dereference the optional when a report is
  // expected.
  ASSERT_EQ(snap->pending.has_value(), c.has_report);
  if (c.has_report) {
    EXPECT_EQ(snap->pending->kind, c.expected.kind);
    EXPECT_EQ(snap->pending->started, c.expected.started);
    EXPECT_EQ(snap->pending->ended, c.expected.ended);
    EXPECT_EQ(snap->pending->version, c.expected.version);
  }
  // A record left behind rewrites pending.json; otherwise it stays as it was.
  bool left_behind = c.has_report && (!c.pending || read_file(w.dir() / "pending.json") != pending_before);
  if (left_behind) {
    auto pend = read_json_file(w.dir() / "pending.json");
    ASSERT_TRUE(pend);
    // Both sides go through compact_json, so the comparison covers keys and values but not the
    // file's spacing.
    EXPECT_EQ(compact_json(*pend), compact_json(nlohmann::json{{"ended", c.expected.ended},
                                                               {"kind", c.expected.kind},
                                                               {"started", c.expected.started},
                                                               {"version", c.expected.version}}));
  } else if (c.pending) {
    // Compared as raw text, so even a key the report doesn't use, such as "zz" in the clean
    // shutdown case, has to survive.
    EXPECT_EQ(read_file(w.dir() / "pending.json"), pending_before);
  } else {
    EXPECT_FALSE(std::filesystem::exists(w.dir() / "pending.json"));
  }
  auto lines = read_log_lines(w.dir());
  ASSERT_FALSE(lines.empty());
  // Only the last line is checked, since a seeded log keeps its earlier lines in front of the new
  // one.
  EXPECT_EQ(lines.back(), "2024-06-10 06:13:20Z start  Zavrin 2.0.0 \xC2\xB7 " + w.os + c.reason);
  // This run's record replaces whatever was there.
  EXPECT_EQ(read_file(w.dir() / "running.json"),
            "{\"pid\":4242,\"run\":\"1718000000000\",\"started\":\"2024-06-10T06:13:20Z\",\"version\":\"2.0.0\"}");
}

// The end time comes from the beat if there is one, otherwise from the stamp on the last log line:
// "2024-06-09 09:30:05Z event" gives "2024-06-09T09:30:05Z". A last line of "short" gives an empty
// end, without falling back to the line before. A new record replaces an unsent report's times and
// version, but a kind of "crash" sticks: pending S1 plus an unclean S2 becomes a crash started at
// S2.
INSTANTIATE_TEST_SUITE_P(
    Table, StartUp,
    ::testing::Values(
        StartCase{"first_start", nullptr, nullptr, nullptr, false, {}, ""},
        StartCase{"crash_with_beat",
                  R"({"beat":"2024-06-09T10:00:00Z","fatal":true,"started":"2024-06-09T09:00:00Z","version":"2.0.0","x":1})",
                  nullptr, nullptr, true, {"crash", "2024-06-09T09:00:00Z", "2024-06-09T10:00:00Z", "2.0.0"}, kCrash},
        StartCase{"unclean_ended_from_last_log_line", R"({"started":"2024-06-09T09:00:00Z","version":"1.9.0"})",
                  nullptr, "2024-06-09 09:00:00Z start  x\n2024-06-09 09:30:05Z event  last words\n", true,
                  {"unclean", "2024-06-09T09:00:00Z", "2024-06-09T09:30:05Z", "1.9.0"}, kUnclean},
        StartCase{"unclean_short_last_line", R"({"started":"S"})", nullptr, "2024-06-09 09:00:00Z x\nshort\n", true,
                  {"unclean", "S", "", ""}, kUnclean},
        StartCase{"unclean_no_log_version_not_text", R"({"started":"S","version":2})", nullptr, nullptr, true,
                  {"unclean", "S", "", ""}, kUnclean},
        StartCase{"fatal_must_be_true", R"({"fatal":"yes","started":"S"})", nullptr, nullptr, true,
                  {"unclean", "S", "", ""}, kUnclean},
        StartCase{"unsent_crash_never_becomes_unclean", R"({"started":"S2","version":"2.0.0"})",
                  R"({"ended":"E1","kind":"crash","started":"S1","version":"1.0.0"})", nullptr, true,
                  {"crash", "S2", "", "2.0.0"}, kCrash},
        StartCase{"clean_shutdown_keeps_pending", R"({"shutdown":true,"started":"S"})",
                  R"({"ended":"E","kind":"unclean","started":"P","version":"1.0","zz":[1]})", nullptr, true,
                  {"unclean", "P", "E", "1.0"}, kUnclean},
        StartCase{"empty_started_is_no_record", R"({"started":""})", nullptr, nullptr, false, {}, ""},
        StartCase{"missing_started_is_no_record", R"({"beat":"B","fatal":true})", nullptr, nullptr, false, {}, ""},
        StartCase{"broken_record_is_no_record", R"({"started":"S")", nullptr, nullptr, false, {}, ""},
        StartCase{"trailing_text_is_broken", R"({"started":"S"} x)", nullptr, nullptr, false, {}, ""},
        StartCase{"pending_array_gives_empty_report", nullptr, "[]", nullptr, true, {"", "", "", ""}, kUnclean},
        StartCase{"pending_empty_object", nullptr, "{}", nullptr, true, {"", "", "", ""}, kUnclean},
        StartCase{"pending_kind_crash_kept", nullptr, R"({"kind":"crash","started":7})", nullptr, true,
                  {"crash", "", "", ""}, kCrash}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(StartUp, CreatesTheFolderWithParents) {
  FakeWorld w;
  EXPECT_FALSE(std::filesystem::exists(w.app_data()));
  auto d = w.started();
  EXPECT_TRUE(std::filesystem::is_directory(w.dir()));
}

// The first call hands out the report's kind and uses up the offer; a second call in the same run
// gets nothing.
TEST(StartUp, CrashOfferIsMadeOncePerRun) {
  FakeWorld w;
  write_file(w.dir() / "running.json", R"({"fatal":true,"started":"S"})");
  auto d = w.started();
  EXPECT_EQ(d->take_crash_offer(), std::optional<std::string>("crash"));
  EXPECT_EQ(d->take_crash_offer(), std::nullopt);
  EXPECT_TRUE(d->snapshot()->crash_offered);

  // With nothing pending the call returns no offer, yet still sets crash_offered.
  FakeWorld none;
  auto d2 = none.started();
  EXPECT_EQ(d2->take_crash_offer(), std::nullopt);
  EXPECT_TRUE(d2->snapshot()->crash_offered);

  // Built but not started, so there is no run to offer anything for.
  Diagnostics never(none.services());
  EXPECT_EQ(never.take_crash_offer(), std::nullopt);
}

struct ExitCase {
  const char* name;
  const char* record;  // nullptr: no file; "OURS" replaced by this run's id
  bool deleted;
};
class CleanExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(CleanExit, DeletesOnlyThisRunsRecord) {
  FakeWorld w;
  auto d = w.started();
  auto path = w.dir() / "running.json";
  // The record is replaced after start-up, because started() has just written this run's own
  // running.json.
  if (GetParam().record) {
    std::string r = GetParam().record;
    // The run id is the start time in milliseconds: 1718000000000 is 2024-06-10 06:13:20 UTC.
    if (auto at = r.find("OURS"); at != std::string::npos) r.replace(at, 4, "1718000000000");
    write_file(path, r);
  } else {
    std::filesystem::remove(path);
  }
  d->mark_clean_exit("quit");
  // For the missing file the null record already makes the right side false, whatever its deleted
  // flag says.
  EXPECT_EQ(std::filesystem::exists(path), GetParam().record && !GetParam().deleted);
  auto lines = read_log_lines(w.dir());
  // The quit line is logged in each case, including those where the record stays.
  EXPECT_EQ(lines.back(), "2024-06-10 06:13:20Z quit  quit");
}

// Text that doesn't parse is deleted, but valid JSON that doesn't name this run is kept. The run
// id has to be a string: the number 1718000000000 has the right digits and still doesn't match.
INSTANTIATE_TEST_SUITE_P(Table, CleanExit,
                         ::testing::Values(ExitCase{"ours", R"({"run":"OURS","x":1})", true},
                                           ExitCase{"another_run", R"({"run":"1","x":1})", false},
                                           ExitCase{"not_json", "garbage", true},
                                           ExitCase{"missing", nullptr, true},
                                           ExitCase{"array", "[1]", false},
                                           ExitCase{"run_not_text", R"({"run":1718000000000})", false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Lines are kept by their time stamp, not by who wrote them. With a start at 06:13:20, the line
// from 06:13:19 and the unstamped "short" go, while the seeded line from 06:13:20 stays because
// stamps only resolve whole seconds.
TEST(ClearPending, DeclinedKeepsOnlyThisRunsLines) {
  FakeWorld w;
  write_file(w.dir() / "running.json", R"({"started":"S"})");
  write_file(w.dir() / "zavrin.log.1", "2024-06-01 00:00:00Z old  part\n");
  write_file(w.dir() / "zavrin.log",
             "2024-06-10 06:13:19Z event  a second early\nshort\n2024-06-10 06:13:20Z event  same second\n");
  auto d = w.started();
  w.now += 5 * kSecond;
  d->append_log("event", "later");
  d->clear_pending_report(false);
  EXPECT_FALSE(std::filesystem::exists(w.dir() / "pending.json"));
  EXPECT_FALSE(std::filesystem::exists(w.dir() / "zavrin.log.1"));
  EXPECT_EQ(read_file(w.dir() / "zavrin.log"),
            "2024-06-10 06:13:20Z event  same second\n"
            "2024-06-10 06:13:20Z start  Zavrin 2.0.0 \xC2\xB7 " + w.os + kUnclean + "\n"
            "2024-06-10 06:13:25Z event  later\n");
  EXPECT_FALSE(d->snapshot()->pending);
}

// Overwriting the log after start-up removes the start line too, so the filter finds nothing to
// keep. The file must then be emptied, not deleted.
TEST(ClearPending, NoLineOfThisRunLeavesAnEmptyLog) {
  FakeWorld w;
  auto d = w.started();
  write_file(w.dir() / "zavrin.log", "2024-06-10 06:13:19Z event  early\n");
  d->clear_pending_report(false);
  EXPECT_TRUE(std::filesystem::exists(w.dir() / "zavrin.log"));
  EXPECT_EQ(read_file(w.dir() / "zavrin.log"), "");
}

TEST(ClearPending, SentKeepsTheLogButDropsTheOldPart) {
  FakeWorld w;
  write_file(w.dir() / "pending.json", R"({"kind":"crash"})");
  write_file(w.dir() / "zavrin.log.1", "old\n");
  write_file(w.dir() / "zavrin.log", "2024-01-01 00:00:00Z event  older run\n");
  auto d = w.started();
  // Read after start-up so that it includes this run's start line; the older run's line must
  // survive as well.
  std::string log_before = read_file(w.dir() / "zavrin.log");
  d->clear_pending_report(true);
  EXPECT_FALSE(std::filesystem::exists(w.dir() / "pending.json"));
  EXPECT_FALSE(std::filesystem::exists(w.dir() / "zavrin.log.1"));
  EXPECT_EQ(read_file(w.dir() / "zavrin.log"), log_before);
}

// The crash hook and the heartbeat on running.json.
TEST(RunRecord, BeatFatalBeatKeepsBothInKeyOrder) {
  FakeWorld w;
  auto d = w.started();
  w.now += 60 * kSecond;
  d->heartbeat_once();
  d->record_fatal("index out of range", " at src/x.cpp:12", "main");
  // The second beat must move "beat" from 06:14:20 to 06:15:20 without losing the "fatal" mark set
  // in between.
  w.now += 60 * kSecond;
  d->heartbeat_once();
  EXPECT_EQ(read_file(w.dir() / "running.json"),
            "{\"beat\":\"2024-06-10T06:15:20Z\",\"fatal\":true,\"pid\":4242,\"run\":\"1718000000000\","
            "\"started\":\"2024-06-10T06:13:20Z\",\"version\":\"2.0.0\"}");
  auto lines = read_log_lines(w.dir());
  // Message and place are joined without a separator, so the place brings its own leading space.
  EXPECT_EQ(lines.back(), "2024-06-10 06:14:20Z fatal  index out of range at src/x.cpp:12 (thread main)");
}

// Expected file text after a fatal error and after the next heartbeat; a null pointer means the
// file must not exist.
struct HookCase {
  const char* name;
  const char* record;  // nullptr: deleted
  const char* after_fatal;
  const char* after_beat;  // after a beat that follows
};
class HookOnRecord : public ::testing::TestWithParam<HookCase> {};

TEST_P(HookOnRecord, MarksWhatTheFileHolds) {
  FakeWorld w;
  auto d = w.started();
  auto path = w.dir() / "running.json";
  if (GetParam().record) {
    write_file(path, GetParam().record);
  } else {
    std::filesystem::remove(path);
  }
  d->record_fatal("boom", "", "?");
  if (GetParam().after_fatal) {
    EXPECT_EQ(read_file(path), GetParam().after_fatal);
  } else {
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // A heartbeat must neither recreate a deleted record nor add a beat to one that doesn't carry
  // this run's id.
  d->heartbeat_once();
  if (GetParam().after_beat) {
    EXPECT_EQ(read_file(path), GetParam().after_beat);
  } else {
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // The fatal line reaches the log even when the record is missing or can't be marked.
  EXPECT_EQ(read_log_lines(w.dir()).back(), "2024-06-10 06:13:20Z fatal  boom (thread ?)");
}

// A JSON null is treated like an empty object and gains the mark, and another run's record is
// marked too. An array or broken text stays byte for byte as it was.
INSTANTIATE_TEST_SUITE_P(
    Table, HookOnRecord,
    ::testing::Values(HookCase{"deleted", nullptr, nullptr, nullptr},
                      HookCase{"null", "null", "{\"fatal\":true}", "{\"fatal\":true}"},
                      HookCase{"another_run", R"({"run":"1","é":"ü"})", "{\"fatal\":true,\"run\":\"1\",\"é\":\"ü\"}",
                               "{\"fatal\":true,\"run\":\"1\",\"é\":\"ü\"}"},
                      HookCase{"array_left_alone", "[1,2]", "[1,2]", "[1,2]"},
                      HookCase{"broken_left_alone", "{", "{", "{"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(RunRecord, FatalOnTheThreadHoldingTheLockDoesNotDeadlock) {
  FakeWorld w;
  auto d = w.started();
  auto done = std::async(std::launch::async, [&] {
    DiagLock lock(*d, DiagLock::Mode::Wait);
    d->record_fatal("inside the lock", "", "t");  // must return
    return true;
  });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The worker leaves the lambda normally, so the poisoning comes from calling record_fatal under
  // its own lock, not from unwinding.
  EXPECT_TRUE(d->poisoned());
  // The record counts as broken from then on: no file work, no log lines.
  d->mark_clean_exit("quit");
  // A clean exit would normally delete this record; once poisoned, mark_clean_exit leaves it in
  // place.
  EXPECT_TRUE(std::filesystem::exists(w.dir() / "running.json"));
  EXPECT_FALSE(d->snapshot());
}

TEST(RunRecord, FatalWhileAnotherThreadHoldsTheLockGivesUpAfterABound) {
  FakeWorld w;
  auto d = w.started();
  std::promise<void> locked, release;
  std::thread holder([&] {
    DiagLock lock(*d, DiagLock::Mode::Wait);
    locked.set_value();
    release.get_future().wait();
  });
  // Waits until the holder really owns the lock; otherwise record_fatal could get in first and
  // mark the record.
  locked.get_future().wait();
  auto done = std::async(std::launch::async, [&] { d->record_fatal("stuck", "", "t"); });
  bool returned = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Release and join come before the ASSERT: returning early with a joinable std::thread would
  // terminate the process, and a blocked record_fatal would keep its future's destructor waiting.
  release.set_value();
  holder.join();
  ASSERT_TRUE(returned);
  // Having given up on the lock, record_fatal leaves the record unmarked. The lock isn't poisoned
  // either, since the thread that held it didn't fail.
  EXPECT_EQ(read_file(w.dir() / "running.json").find("fatal"), std::string::npos);
  EXPECT_FALSE(d->poisoned());
}

}  // namespace
}  // namespace zavrin::test
