/*
 * Shows the scroll indicator by setting its fade time, and tracks whether the pointer is over the
 * list.
 */
#include "app/list_bar.h"

#include "app/schedule.h"
#include "ui/list_bar.h"

namespace zavrin {

void show_list_bar(App& app) { app.ui.list_bar_fade_at = list_bar_fade_start(app.services.clock()); }

void follow_list_pointer(App& app, bool pointer_in_window) {
  const ViewRect& list = app.list_rect;
  const double x = app.pointer_x, y = app.pointer_y;
  // The right and bottom edges are outside, so x equal to x1 is not over the list.
  const bool over = pointer_in_window && app.ui.screen == Screen::Release && list.x0 <= x && x < list.x1 &&
                    list.y0 <= y && y < list.y1;
  if (over == app.ui.pointer_over_list) return;
  app.ui.pointer_over_list = over;
  if (!over) show_list_bar(app);
  request_redraw(app);
}

}  // namespace zavrin
