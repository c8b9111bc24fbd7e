#pragma once
// The release the editor tests draw: 20 tracks with a cover, one whose last save
// failed, one explicit, one with a fix waiting to be revealed, featured artists on
// one.
#include "support/release_builder.h"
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

// The release screen with editor_release() open, nothing focused.
inline std::unique_ptr<ViewState> editor_view(std::uint32_t cover_side = 64) {
  auto view = make_view();
  view->ui.screen = Screen::Release;
  view->ui.focus.reset();
  view->ui.release = editor_release(cover_side);
  return view;
}

}  // namespace zavrin::test
