#pragma once
// The release the editor tests draw: 20 tracks with a cover, one whose last save
// failed, one explicit, one with a fix waiting to be revealed, featured artists on
// one; and a clock of the test's own for the view's animations.
#include "support/release_builder.h"
#include "view/view_clock.h"
#include "support/view_fixture.h"

namespace zavrin::test {

inline Release editor_release(std::uint32_t cover_side = 600) {
  return ReleaseBuilder()
      .title("Night Transit")
      .artist("Mira Lune")
      .year("2024")
      .genre("Electronic")
      .label("Quiet Hours")
      .tracks(20)
      .cover(cover_side, cover_side)
      .with_track(2, [](Track& t) { t.save_error = "The file changed on disk since it was read."; })
      .with_track(4, [](Track& t) { t.explicit_ = true; })
      .with_track(6, [](Track& t) { t.fix = TrackFix{t.title, "", "", std::nullopt, false}; })
      .with_track(8, [](Track& t) { t.feat = "Ada Rey"; })
      .build();
}

// An App on the release screen with editor_release() open, nothing focused.
inline std::unique_ptr<App> editor_app(std::uint32_t cover_side = 64) {
  auto app = make_app();
  app->ui.screen = Screen::Release;
  app->ui.focus.reset();
  app->ui.release = editor_release(cover_side);
  return app;
}

// The view's clock, moved by hand.
struct ViewClockGuard {
  static inline Instant now{1000, 0};
  ViewClockGuard() {
    now = Instant{1000, 0};
    set_view_clock([] { return now; });
  }
  ~ViewClockGuard() { set_view_clock(nullptr); }
  static void advance_ms(std::uint64_t ms) { now = now.plus_ms(ms); }
};

}  // namespace zavrin::test
