// The sheets' buttons, the crash-report offer on the name prompt, the licence
// file's address, and "Check for Updates…" in every updater state.
#include <gtest/gtest.h>

#include <fstream>

#include "app/actions.h"
#include "app/fields.h"
#include "app/keys.h"
#include "app/loop.h"
#include "app/sheets.h"
#include "input_fixture.h"
#include "updater/record.h"

namespace zavrin::testing {
namespace {

using Sheets = InputTest;

// Presses sheet buttons through run_sheet_button and runs the update command through run_command,
// then compares what the fixture recorded with what each case expects. The crash offer takes the
// keyboard from the focused field when it opens and hands it back to the name prompt once
// answered. The licence tests build a small folder tree and check which file's address is chosen.
// The update tests share one process-wide record, updater_slot(), which is touched under
// updater_mutex() and has to be emptied between cases.
TEST_F(Sheets, EveryButton) {
  struct Case {
    const char* what;
    SheetKind sheet;
    SheetButton button;
    SheetKind after;
    // These three lists hold the calls a button must have caused, in order; an empty list means
    // that the call must not happen.
    std::vector<bool> cleared;
    std::vector<std::string> reports;
    std::vector<std::string> opened;
  };
  const std::vector<Case> cases = {
      {"the Crash sheet's close mark declines", SheetKind::Crash, SheetButton::Close, SheetKind::None, {false}, {}, {}},
      {"Don’t send declines", SheetKind::Crash, SheetButton::DontSend, SheetKind::None, {false}, {}, {}},
      {"Send report makes the report", SheetKind::Crash, SheetButton::SendReport, SheetKind::None, {}, {"unclean"}, {}},
      {"the About sheet's close mark", SheetKind::About, SheetButton::Close, SheetKind::None, {}, {}, {}},
      {"the web page", SheetKind::About, SheetButton::Site, SheetKind::About, {}, {}, {"https://zavrin.app/zavrin"}},
      {"Support", SheetKind::About, SheetButton::Support, SheetKind::About, {}, {}, {"mailto:support@zavrin.app"}},
      {"a click behind the sheet", SheetKind::About, SheetButton::Backdrop, SheetKind::About, {}, {}, {}},
  };
  for (const auto& c : cases) {
    // One App serves all the rows, so the records start empty for each; otherwise the second
    // declining row would still see the first row's entry.
    cleared_.clear();
    reports_.clear();
    opened_.clear();
    app().ui.toast.reset();
    app().ui.screen = Screen::Empty;
    app().ui.focus.reset();
    app().crash_reason = "unclean";
    app().ui.sheet = c.sheet;
    ::testing::internal::CaptureStderr();
    run_sheet_button(app(), c.button);
    // Ends the capture before the checks, because an ASSERT that returned early would leave it
    // running and GoogleTest allows only one at a time.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(app().ui.sheet, c.after) << c.what;
    EXPECT_EQ(cleared_, c.cleared) << c.what;
    EXPECT_EQ(reports_, c.reports) << c.what;
    EXPECT_EQ(opened_, c.opened) << c.what;
    // The log line and the clearing go together: the two declining rows expect both, the other
    // rows neither.
    EXPECT_EQ(log.find("report: Don’t send") != std::string::npos, !c.cleared.empty()) << c.what << log;
    if (!c.reports.empty()) {
      ASSERT_TRUE(app().ui.toast) << c.what;
      EXPECT_EQ(app().ui.toast->text, "report toast");
    }
  }
  app().ui.sheet = SheetKind::Crash;
  app().crash_reason.clear();
  run_sheet_button(app(), SheetButton::SendReport);
  EXPECT_EQ(reports_.back(), "crash") << "no reason recorded";
}

TEST_F(Sheets, TheCrashOfferOnTheNamePromptGivesTheKeyboardBack) {
  app().ui.first_name = "Mi";
  app().ui.edit = new_edit_field("Mi");
  open_sheet(app(), SheetKind::Crash);
  EXPECT_EQ(app().ui.sheet, SheetKind::Crash);
  EXPECT_FALSE(app().ui.focus);
  LoopState loop;
  // Plays a key as the window does: a press, then the text for a single character. A named key
  // such as Escape sends no text.
  auto type = [&](std::string k) {
    LoopEvent e;
    e.kind = LoopEvent::Key;
    e.key = k;
    e.pressed = true;
    on_window_event(app(), loop, e);
    if (k.size() == 1) {
      LoopEvent t;
      t.kind = LoopEvent::TextInput;
      t.text = k;
      on_window_event(app(), loop, t);
    }
  };
  type("r");
  EXPECT_EQ(app().ui.first_name, "Mi") << "the sheet is answered first";
  type("Escape");
  EXPECT_EQ(app().ui.sheet, SheetKind::None);
  EXPECT_EQ(app().ui.focus, FieldId::FirstScreenName);
  // The caret comes back at the end of the name, so "Mi" grows to "Mira" and not to "raMi".
  type("r");
  type("a");
  EXPECT_EQ(app().ui.first_name, "Mira");
  // Answered by its button instead, the same.
  open_sheet(app(), SheetKind::Crash);
  run_sheet_button(app(), SheetButton::DontSend);
  EXPECT_EQ(app().ui.focus, FieldId::FirstScreenName);
  EXPECT_EQ(app().ui.edit.caret, 4u);
  open_sheet(app(), SheetKind::Crash);
  run_sheet_button(app(), SheetButton::SendReport);
  EXPECT_EQ(app().ui.focus, FieldId::FirstScreenName);
  type("!");
  EXPECT_EQ(app().ui.first_name, "Mira!");
}

TEST_F(Sheets, TheCrashOfferClosesTheMenuAndLeavesTheField) {
  open_three();
  app().ui.selection = Selection::header();
  commit_focus(app(), FieldId::ReleaseLabel);
  app().ui.edit = new_edit_field("Lab ");
  set_field_value(app(), FieldId::ReleaseLabel, "Lab ");
  app().ui.menu_open = true;
  app().ui.menu_highlight = 1;
  open_sheet(app(), SheetKind::Crash);
  EXPECT_FALSE(app().ui.focus);
  EXPECT_FALSE(app().ui.menu_open);
  EXPECT_FALSE(app().ui.menu_highlight);
  // The trailing space survives: opening the sheet drops the focus without tidying the value that
  // was typed.
  EXPECT_EQ(app().ui.release->label, "Lab ");
}

TEST_F(Sheets, LicensesAddress) {
  const auto bin = dir_ / "Zavrin Build é" / "bin";
  std::filesystem::create_directories(bin);
  EXPECT_FALSE(licenses_address(bin));
  auto put = [](const std::filesystem::path& p) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "licences";
  };
  // The address is percent-encoded byte by byte, so the space becomes %20 and é, two bytes in
  // UTF-8, becomes %C3%A9. canonical() covers a test folder that is itself reached through a link.
  const std::string base = "file://" + std::filesystem::canonical(dir_).string() + "/Zavrin%20Build%20%C3%A9";
  // An installed program's place ({prefix}/share/zavrin beside {prefix}/bin) comes last.
  put(dir_ / "Zavrin Build é" / "share" / "zavrin" / "Licenses.txt");
  EXPECT_EQ(licenses_address(bin), std::optional<std::string>(base + "/share/zavrin/Licenses.txt"));
  // Files are added from the lowest rank to the highest and the earlier ones stay, so each new
  // address shows that its place beats those before it.
  put(bin / "Licenses.txt");
  EXPECT_EQ(licenses_address(bin), std::optional<std::string>(base + "/bin/Licenses.txt"));
  put(bin / "Licenses" / "Licenses.txt");
  EXPECT_EQ(licenses_address(bin), std::optional<std::string>(base + "/bin/Licenses/Licenses.txt"));
  put(dir_ / "Zavrin Build é" / "Resources" / "Licenses.txt");
  EXPECT_EQ(licenses_address(bin), std::optional<std::string>(base + "/Resources/Licenses.txt"))
      << "the Resources one wins, its path made final";
  // A link to the file opens the file itself.
  const auto link = dir_ / "link";
  // Going by the name alone, the parent of dir_/link is dir_, which has no Resources folder. The
  // link has to be resolved to bin first for the file to be found.
  std::filesystem::create_directory_symlink(bin, link);
  EXPECT_EQ(licenses_address(link), std::optional<std::string>(base + "/Resources/Licenses.txt"));
}

TEST_F(Sheets, WithoutLicencesOnlyANote) {
  app().ui.sheet = SheetKind::About;
  ::testing::internal::CaptureStderr();
  run_sheet_button(app(), SheetButton::Licenses);  // the test program's folder holds no Licenses.txt
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(app().ui.sheet, SheetKind::About);
  EXPECT_TRUE(opened_.empty());
  EXPECT_NE(log.find("licenses: no Licenses.txt next to the app (a development build)"), std::string::npos);
}

class Updates : public InputTest {
 public:
  void TearDown() override {
    {
      // The inner block gives the lock back before the base class's teardown runs.
      std::lock_guard lock(updater_mutex());
      updater_slot().reset();  // the next test finds the updater never started
    }
    InputTest::TearDown();
  }
};

TEST_F(Updates, CheckForUpdatesInEveryState) {
  struct Case {
    const char* what;
    bool set_up;
    bool feed;
    UpdateState state;
    int checks;
    std::vector<std::string> titles;
    bool asked;
  };
  const std::vector<Case> cases = {
      {"never set up", false, false, UpdateIdle{}, 0, {"Updates are off in this build."}, false},
      {"no feed", true, false, UpdateIdle{}, 0, {"Updates are off in this build."}, false},
      {"idle: a check starts", true, true, UpdateIdle{}, 1, {}, true},
      {"checking: it will report", true, true, UpdateChecking{}, 0, {}, true},
      {"downloading", true, true, UpdateDownloading{"2.0"}, 0, {"An update is downloading."}, false},
      {"ready: offered again", true, true, UpdateReady{"2.0"}, 0, {""}, false},
  };
  for (const auto& c : cases) {
    {
      std::lock_guard lock(updater_mutex());
      updater_slot().reset();
    }
    if (c.set_up) {
      init_updater_record({}, c.feed ? std::optional<std::string>("http://127.0.0.1:9/") : std::nullopt, dir_);
      // The lock lasts only to the end of this if, so run_command below runs without it.
      std::lock_guard lock(updater_mutex());
      updater_slot()->state = c.state;
      // The update counts as already offered, so the "ready" row passes only if asking by hand
      // offers it again.
      updater_slot()->ready_offered = true;
    }
    checks_started_ = 0;
    run_command(app(), MenuAction::Updates);
    EXPECT_EQ(checks_started_, c.checks) << c.what;
    std::vector<std::string> titles;
    for (const auto& n : take_update_notices()) titles.push_back(n.title);
    EXPECT_EQ(titles, c.titles) << c.what;
    std::lock_guard lock(updater_mutex());
    // The first row began with an empty slot, so the command has to work without a record and one
    // must exist by now. user_asked is expected only where a check is starting or running.
    ASSERT_TRUE(updater_slot()) << c.what;
    EXPECT_EQ(updater_slot()->user_asked, c.asked) << c.what;
  }
}

TEST_F(Updates, TheOffNoticeNamesTheSite) {
  run_command(app(), MenuAction::Updates);
  const auto notices = take_update_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].body, "Only the Zavrin you download from zavrin.app looks for updates.");
}

}  // namespace
}  // namespace zavrin::testing
