#pragma once
// A headless App for the shell's tests: its services are fakes (a clock the test
// moves by hand, worker threads kept instead of started, dialogs answered and links
// recorded by the test), and it has no window.
#include <atomic>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/events.h"
#include "app/lifecycle.h"
#include "app/state.h"
#include "app/user_events.h"
#include "app/workers.h"
#include "app/shell_open.h"

namespace zavrin::testing {

class ShellTest : public ::testing::Test {
 public:
  void SetUp() override {
    now_ = Instant{1000, 0};
    app_ = std::make_unique<App>();
    app_->services = fake_services();
    app_->sender = EventSender::make_channel([this] {
      ++wakes_;
      return true;
    });
  }

  // The real services with the clock, the thread starter, the dialog and the
  // opener replaced.
  ShellServices fake_services() {
    ShellServices s;
    s.clock = [this] {
      Instant t = now_;
      now_ = now_.plus_ms(step_ms_);
      return t;
    };
    s.start_thread = [this](std::string, std::function<void()> body) {
      started_.push_back(std::move(body));
      return true;
    };
    s.show_dialog = [this](const TaskDialog& d) {
      dialogs_.push_back(d);
      return answer_;
    };
    s.open_target = [this](const std::string& t) { opened_.push_back(t); };
    return s;
  }

  App& app() { return *app_; }
  // A reading of the App's clock (it moves the clock by step_ms_).
  Instant clock_now() { return app_->services.clock(); }
  void advance_ms(std::uint64_t ms) { now_ = now_.plus_ms(ms); }
  // Milliseconds from the test's start instant.
  std::uint64_t at_ms(const Instant& t) const { return t.millis_since(Instant{1000, 0}); }

  static Track track(std::uint32_t id, std::string path, std::string title = "Song") {
    Track t;
    t.id = id;
    t.path = path;
    t.file_name = std::filesystem::path(path).filename().string();
    t.title = std::move(title);
    t.file_size = 100 + id;
    t.modified_ms = 1000.0 * id;
    return t;
  }
  static Release release_of(std::vector<Track> tracks, std::string artist = "Ann") {
    Release r;
    r.title = "Album";
    r.artist = std::move(artist);
    r.year = "2024";
    r.tracks = std::move(tracks);
    return r;
  }
  // Opens `r` as if a read had just finished.
  void open_release(Release r) {
    app().ui.release = std::move(r);
    app().ui.screen = Screen::Release;
    app().ui.focus.reset();
    app().release_serial += 1;
    mark_release_clean(app());
  }
  void deliver(UserEvent e) {
    LoopControl loop;
    handle_user_event(app(), loop, std::move(e));
  }

  Instant now_;
  std::uint64_t step_ms_ = 0;  // how far each clock reading moves the clock
  std::unique_ptr<App> app_;
  std::vector<std::function<void()>> started_;
  std::vector<TaskDialog> dialogs_;
  std::size_t answer_ = 0;
  std::vector<std::string> opened_;
  std::atomic<int> wakes_{0};  // bumped by every thread that sends
};

}  // namespace zavrin::testing
