// Files planted in the Diagnostics folder: a FIFO or a link to /dev/zero as a run
// record must neither stall nor flood the start, a link must never be written
// through, and what diagnostics make is the user's alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <thread>

#include "diag/json_file.h"
#include "diag/log.h"
#include "support/fake_world.h"

namespace zavrin::test {
namespace {

// Starts diagnostics on a thread of its own so that a start that blocks fails the
// test instead of hanging it (the thread is left behind then).
std::unique_ptr<Diagnostics> start_within(FakeWorld& w, std::chrono::seconds limit) {
  auto done = std::make_shared<std::promise<std::unique_ptr<Diagnostics>>>();
  auto result = done->get_future();
  std::thread([&w, done] { done->set_value(w.started()); }).detach();
  if (result.wait_for(limit) != std::future_status::ready) return nullptr;
  return result.get();
}

std::uint32_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return 0xFFFFFFFF;
  return st.st_mode & 07777;
}

bool is_link(const std::filesystem::path& p) { return std::filesystem::is_symlink(std::filesystem::symlink_status(p)); }

struct Planted {
  const char* name;
  const char* what;  // "fifo", "zero" (a link to /dev/zero), "big" (a 2 MiB file)
  const char* note;  // the log line's end
};

class HostileRecord : public ::testing::TestWithParam<Planted> {};

TEST_P(HostileRecord, StartsAtOnceWithTheDefaultsAndSaysWhy) {
  const Planted& c = GetParam();
  FakeWorld w;
  std::filesystem::create_directories(w.dir());
  const auto path = w.dir() / c.name;
  if (std::string(c.what) == "fifo") {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  } else if (std::string(c.what) == "zero") {
    std::filesystem::create_symlink("/dev/zero", path);
  } else {
    write_file(path, "{\"started\":\"S\",\"x\":\"" + std::string(2u << 20, 'x') + "\"}");
  }
  auto d = start_within(w, std::chrono::seconds(20));
  ASSERT_TRUE(d) << "the start blocked on " << c.name;
  EXPECT_FALSE(d->snapshot()->pending) << "a report came from what is not a record";
  auto lines = read_log_lines(w.dir());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(21, 5), "start");
  EXPECT_EQ(lines[1], "2024-06-10 06:13:20Z diag  " + std::string(c.name) + " left unread: " + c.note);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileRecord,
    ::testing::Values(Planted{"running.json", "fifo", "it is not a regular file"},
                      Planted{"running.json", "zero", "it is a link"},
                      Planted{"running.json", "big", "it is larger than 1048576 bytes"},
                      Planted{"pending.json", "fifo", "it is not a regular file"},
                      Planted{"pending.json", "zero", "it is a link"}),
    [](const auto& param_info) {
      return std::string(param_info.param.name).substr(0, 7) + "_" + param_info.param.what;
    });

// A link planted as running.json, pending.json or the log, pointing at a file of the
// user's: the file keeps its bytes. The records replace the links with files of
// their own; the log refuses to write through its link.
TEST(HostileDiagnosticsFolder, PlantedLinksAreNeverWrittenThrough) {
  FakeWorld w;
  std::filesystem::create_directories(w.dir());
  const auto victim = w.temp.path() / "victim.txt";
  write_file(victim, "precious");
  std::filesystem::create_symlink(victim, w.dir() / "running.json");
  std::filesystem::create_symlink(victim, w.dir() / "pending.json");
  std::filesystem::create_symlink(victim, w.dir() / "zavrin.log");
  auto d = start_within(w, std::chrono::seconds(20));
  ASSERT_TRUE(d);
  d->heartbeat_once();
  d->record_fatal("boom", "", "main");
  d->append_log("event", "one more line");
  EXPECT_EQ(read_file(victim), "precious");
  EXPECT_FALSE(is_link(w.dir() / "running.json"));
  auto record = read_json_file(w.dir() / "running.json");
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)["run"], "1718000000000");
  EXPECT_EQ((*record)["fatal"], true);
  EXPECT_TRUE(is_link(w.dir() / "zavrin.log")) << "the log's link was replaced rather than refused";
  // With the log refused nothing is read back through it either.
  EXPECT_TRUE(read_log_lines(w.dir()).empty());
}

TEST(HostileDiagnosticsFolder, WhatDiagnosticsMakeIsTheUsersAlone) {
  FakeWorld w;
  write_file(w.dir() / "running.json", R"({"started":"S"})");  // so pending.json is written
  std::filesystem::permissions(w.dir(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_exec);
  write_file(w.dir() / "zavrin.log", "2024-06-09 00:00:00Z event  older\n");
  std::filesystem::permissions(w.dir() / "zavrin.log", static_cast<std::filesystem::perms>(0644));
  auto d = start_within(w, std::chrono::seconds(20));
  ASSERT_TRUE(d);
  EXPECT_EQ(mode_of(w.dir()), 0700u) << "an older, open Diagnostics folder stays open";
  EXPECT_EQ(mode_of(w.dir() / "running.json"), 0600u);
  EXPECT_EQ(mode_of(w.dir() / "pending.json"), 0600u);
  EXPECT_EQ(mode_of(w.dir() / "zavrin.log"), 0600u);
  // The log is cut with the same replacement, and stays private.
  d->clear_pending_report(false);
  EXPECT_EQ(mode_of(w.dir() / "zavrin.log"), 0600u);

  FakeWorld fresh;
  auto f = start_within(fresh, std::chrono::seconds(20));
  ASSERT_TRUE(f);
  EXPECT_EQ(mode_of(fresh.app_data()), 0700u);
  EXPECT_EQ(mode_of(fresh.dir()), 0700u);
  EXPECT_EQ(mode_of(fresh.dir() / "zavrin.log"), 0600u);
  ReportOutcome report = f->make_problem_report("problem");
  ASSERT_TRUE(report.saved);
  EXPECT_EQ(mode_of(report.file), 0600u);
  EXPECT_EQ(mode_of(fresh.downloads()), 0700u);
}

}  // namespace
}  // namespace zavrin::test
