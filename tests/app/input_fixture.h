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
#include "app/keys.h"
#include "app/loop.h"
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

// The input fixture with keys sent through the event loop as the window delivers
// them: the press (with the modifiers held), the text it types when it types any,
// and the release.
class KeyTest : public InputTest {
 public:
  void key(std::string name, Modifiers m = {}, std::string typed = {}) {
    press_only(name, m);
    if (!typed.empty()) {
      LoopEvent t;
      t.kind = LoopEvent::TextInput;
      t.text = typed;
      on_window_event(app(), loop_, t);
    }
    release_only(name);
  }
  void press_only(std::string name, Modifiers m = {}) { send_key(std::move(name), m, true); }
  void release_only(std::string name) { send_key(std::move(name), {}, false); }
  void send_key(std::string name, Modifiers m, bool pressed) {
    LoopEvent e;
    e.kind = LoopEvent::Key;
    e.key_is_alt = is_alt_key(name);
    e.key = std::move(name);
    e.modifiers = m;
    e.pressed = pressed;
    on_window_event(app(), loop_, e);
  }
  LoopState loop_;
};

}  // namespace zavrin::testing
