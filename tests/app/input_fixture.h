#pragma once
// The shell fixture with the pointer's and keyboard's outside world replaced: the
// file dialog answers what the test says and records what it was asked, the
// problem report and the pending report are recorded, the update check is only
// counted, and the app-data folder is a fresh temporary one.
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/file_chooser.h"
#include "app/sheets.h"
#include "shell_fixture.h"
#include "support/temp_dir.h"

namespace zavrin::testing {

class InputTest : public ShellTest {
 public:
  void SetUp() override {
    ShellTest::SetUp();
    app().app_data = dir_ / "appdata";
    ShellServices& s = app().services;
    s.file_dialog = [this](const FileDialog& d) {
      asked_.push_back(d);
      return FileDialogAnswer{true, chosen_.value_or(std::vector<std::filesystem::path>{})};
    };
    s.make_report = [this](const ReportSnapshot& snapshot) {
      reports_.push_back(snapshot.reason);
      ReportOutcome o;
      o.toast = "report toast";
      return o;
    };
    s.clear_pending_report = [this](bool keep_log) { cleared_.push_back(keep_log); };
    // The update check is only counted; every other thread is kept as before.
    s.start_thread = [this, keep = s.start_thread](std::string name, std::function<void()> body) {
      if (name != "update-check") return keep(std::move(name), std::move(body));
      ++checks_started_;
      return true;
    };
  }
  void TearDown() override {
    ShellTest::TearDown();
  }

  // Three tracks of "Ann"'s release, nothing selected.
  void open_three() {
    open_release(release_of({track(1, "/m/01 One.wav", "One"), track(2, "/m/02 Two.wav", "Two"),
                             track(3, "/m/03 Three.wav", "Three")}));
  }
  std::vector<std::uint32_t> order() const {
    std::vector<std::uint32_t> ids;
    for (const Track& t : app_->ui.release->tracks) ids.push_back(t.id);
    return ids;
  }

  test::TempDir tmp_;
  std::filesystem::path dir_ = tmp_.path();
  std::optional<std::vector<std::filesystem::path>> chosen_;
  std::vector<FileDialog> asked_;
  std::vector<std::string> reports_;
  std::vector<bool> cleared_;
  int checks_started_ = 0;
};

}  // namespace zavrin::testing
