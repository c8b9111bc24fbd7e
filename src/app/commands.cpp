#include "app/commands.h"

#include "app/file_chooser.h"
#include "app/leave_guard.h"
#include "app/lifecycle.h"
#include "app/schedule.h"
#include "app/sheets.h"
#include "diag/note.h"
#include "util/build_settings.h"
#include "product/product.h"
#include "updater/updater.h"

namespace zavrin {
namespace {

// The maker's web-site address without its scheme ("zavrin.app").
std::string maker_domain() {
  std::string_view site = build::maker_site;
  if (const auto at = site.find("://"); at != std::string_view::npos) site.remove_prefix(at + 3);
  while (site.ends_with('/')) site.remove_suffix(1);
  return std::string(site);
}

bool start_update_check(const ShellServices& services) {
  return services.start_thread("update-check", [] { update_check_thread(); });
}

}  // namespace

void open_release_dialog(App& app) {
  if (app.ui.screen == Screen::First || app.ui.busy) return;
  // The songs are picked first: a dialog cancelled asks nothing. Opening them
  // replaces the open release, so unsaved edits are asked about, the picked
  // paths waiting for the answer.
  if (auto paths = choose_files(app.services, "Choose your release", true, true, audio_extension_list)) {
    leave_release(app, Leave::open_paths(std::move(*paths)));
  }
}

void check_for_updates(const ShellServices& services) {
  // Every notice is queued once the updater's lock is let go: queueing takes the
  // lock itself.
  switch (begin_user_update_check()) {
    case UserUpdateCheck::Off:
      push_update_notice(UpdateNotice::info(
          "Updates are off in this build.",
          "Only the " + std::string(product_name) + " you download from " + maker_domain() + " looks for updates."));
      break;
    case UserUpdateCheck::Start:
      if (!start_update_check(services)) note("update: couldn\u2019t start the check");
      break;
    case UserUpdateCheck::Running: break;
    case UserUpdateCheck::Downloading:
      push_update_notice(UpdateNotice::info("An update is downloading.",
                                            std::string(product_name) + " asks to restart when it’s ready."));
      break;
    case UserUpdateCheck::Ready: offer_install(); break;
  }
}

void run_command(App& app, MenuAction action) {
  switch (action) {
    case MenuAction::Open: open_release_dialog(app); break;
    case MenuAction::Updates: check_for_updates(app.services); break;
    case MenuAction::Report: make_report_now(app, "problem"); break;
    case MenuAction::About: open_sheet(app, SheetKind::About); break;
    case MenuAction::NewRelease:
      if (app.ui.release) leave_release(app, Leave::new_release());
      break;
  }
  request_redraw(app);
}

}  // namespace zavrin
