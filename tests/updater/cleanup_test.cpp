/*
 * Checks when the update folder may be deleted, and how the shared updater record handles notices
 * and failed checks. The tests change the record directly under updater_mutex to reach states that
 * would otherwise need a real download. Because the record is global, each test sets it up itself
 * before relying on it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "updater/record.h"
#include "support/temp_dir.h"

namespace zavrin {
namespace {

namespace fs = std::filesystem;

TEST(UpdateCleanup, RemovesALeftInstallerOnlyWhenNothingIsUnderWay) {
  test::TempDir dir;
  auto updates = dir / "Updates";

  // Missing folder: nothing happens and nothing is noted.
  init_updater_record({}, std::nullopt, updates);
  ::testing::internal::CaptureStderr();
  clean_update_folder_now();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  struct Case {
    const char* name;
    UpdateState state;
    bool ready_path;
    bool removed;
  } cases[] = {
      {"idle", UpdateIdle{}, false, true},
      {"checking", UpdateChecking{}, false, false},
      {"downloading", UpdateDownloading{"2.1"}, false, false},
      {"ready", UpdateReady{"2.1"}, true, false},
  };
  for (const auto& c : cases) {
    // The idle case deletes the folder, so every case makes it and its file anew.
    fs::create_directories(updates);
    std::ofstream(updates / "old.run") << "x";
    init_updater_record({}, std::nullopt, updates);
    {
      std::lock_guard lock(updater_mutex());
      updater_slot()->state = c.state;
      if (c.ready_path) {
        // A ready update points at the very file in the folder, so removing it would leave nothing
        // to install on quit.
        updater_slot()->installer_path = updates / "old.run";
        updater_slot()->install_on_quit = true;
      }
    }
    ::testing::internal::CaptureStderr();
    clean_update_folder_now();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(!fs::exists(updates), c.removed) << c.name;
    // The log line must appear exactly when the folder went.
    EXPECT_EQ(err.find("removed the last update's installer") != std::string::npos, c.removed) << c.name;
  }
}

TEST(UpdateNotices, DroppedBeforeTheUpdaterStartsAndTakenWhole) {
  {
    std::lock_guard lock(updater_mutex());
    // An earlier test may have left a record behind; emptying the slot brings back the time before
    // the updater starts.
    updater_slot().reset();
  }
  push_update_notice(UpdateNotice::info("a", "b"));
  EXPECT_FALSE(set_update_downloading("2.1").has_value());
  EXPECT_FALSE(updater_view().present);

  int wakes = 0;
  init_updater_record([&] { ++wakes; }, std::string("https://example.invalid/"), "/nonexistent");
  push_update_notice(UpdateNotice::info("a", "b"));
  push_update_notice(UpdateNotice::problem("c", "d"));
  EXPECT_EQ(wakes, 2);
  // Two and not three: the notice pushed while there was no record was dropped, not kept for
  // later.
  EXPECT_EQ(take_update_notices().size(), 2u);
  EXPECT_TRUE(take_update_notices().empty());

  // fail_update_check keeps Ready and tells only a user who asked.
  set_update_ready("/nonexistent/x.run", "2.1", "d");
  fail_update_check();
  EXPECT_TRUE(std::holds_alternative<UpdateReady>(updater_view().state));
  EXPECT_TRUE(take_update_notices().empty());
  ASSERT_TRUE(set_update_user_asked());
  fail_update_check();
  EXPECT_EQ(take_update_notices(), std::vector<UpdateNotice>{cant_check_notice()});
}

}  // namespace
}  // namespace zavrin
