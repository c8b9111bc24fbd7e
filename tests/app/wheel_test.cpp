// The wheel over the track list stops exactly where the drawn list ends: the shell
// and the view share one list-height rule.
#include <gtest/gtest.h>

#include "app/loop.h"
#include "render/scene.h"
#include "support/release_builder.h"
#include "app/state.h"
#include "app/frame.h"
#include "view/build_view.h"

namespace zavrin {
namespace {

TEST(Wheel, ListScrollStopsWhereTheDrawnListEnds) {
  struct Case {
    const char* what;
    bool order_check;
    bool selected;
    bool saving;
  } cases[] = {{"order bar", true, false, false},
               {"plain", false, false, false},
               {"a selection", true, true, false},
               {"a save runs", false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    App app;
    app.text_engine = init_text_engine();
    app.ui.screen = Screen::Release;
    app.ui.focus.reset();
    app.ui.release = test::ReleaseBuilder().artist("Mira Lune").tracks(20).build();
    app.ui.order_check = c.order_check;
    if (c.selected) app.ui.selection = Selection::header();
    if (c.saving) app.ui.save_run = SaveRun::run(0, 20);
    app.pointer_x = 10;  // beside the card, over the list's column
    app.pointer_y = 300;
    // No window: the frame the shell would draw is 1280 × 800.
    const ViewFrame frame = build_view(app.ui, frame_input(app), app.text_engine);
    keep_frame(app, frame);
    const double drawn_max = frame.list_scroll_limit;
    ASSERT_GT(drawn_max, 0);
    scroll_by_wheel(app, -1e6);
    EXPECT_DOUBLE_EQ(app.ui.list_scroll, drawn_max);
    scroll_by_wheel(app, 1e6);
    EXPECT_DOUBLE_EQ(app.ui.list_scroll, 0);
  }
}

}  // namespace
}  // namespace zavrin
