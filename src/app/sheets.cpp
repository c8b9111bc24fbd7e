#include "app/sheets.h"

#include <array>

#include "app/fields.h"
#include "app/leave_guard.h"
#include "app/schedule.h"
#include "app/shell_open.h"
#include "app/user_events.h"
#include "diag/note.h"
#include "platform/folders.h"
#include "platform/shell.h"
#include "util/build_settings.h"
#include "product/product.h"

namespace zavrin {
namespace {

// The name prompt keeps the keyboard across a sheet: once the sheet is gone its
// field has the focus again, caret at the end, so typing goes on where it was.
void give_back_name_focus(App& app) {
  if (app.ui.screen == Screen::First && !app.ui.focus) commit_focus(app, FieldId::FirstScreenName);
}

void open_licenses(const ShellServices& services) {
  std::filesystem::path folder;
  if (auto exe = executable_path()) folder = exe->parent_path();
  auto address = licenses_address(folder);
  if (!address) {
    note("licenses: no Licenses.txt next to the app (a development build)");
    return;
  }
  open_with_shell(services, *address);
}

}  // namespace

std::optional<std::string> licenses_address(const std::filesystem::path& exe_folder) {
  // The first three are an app folder's places. An installed Linux program lives in
  // {prefix}/bin and keeps its data in {prefix}/share/zavrin, where none of them
  // looks (nor may anything but programs go in bin): so that place comes last.
  const std::array<std::filesystem::path, 4> candidates = {
      exe_folder / ".." / "Resources" / "Licenses.txt",
      exe_folder / "Licenses" / "Licenses.txt",
      exe_folder / "Licenses.txt",
      exe_folder / ".." / "share" / "zavrin" / "Licenses.txt",
  };
  for (const auto& candidate : candidates) {
    std::error_code ec;
    (void)std::filesystem::status(candidate, ec);
    if (ec) continue;  // no file information: missing or unreachable
    std::filesystem::path final_path = std::filesystem::canonical(candidate, ec);
    if (ec) final_path = std::filesystem::absolute(candidate, ec);
    if (ec) final_path = candidate;
    return file_uri(final_path.string());
  }
  return std::nullopt;
}

void make_report_now(App& app, const std::string& reason) {
  redact_open_release_names(app);  // the report is redacted with the names known now
  ReportSnapshot snapshot{reason};
  ReportOutcome outcome = app.services.make_report(snapshot);
  if (!outcome.toast.empty()) show_toast(app, outcome.toast, false);
}

void open_sheet(App& app, SheetKind kind) {
  commit_focus(app, std::nullopt);
  app.ui.menu_open = false;
  app.ui.menu_highlight.reset();
  app.ui.sheet = kind;
  request_redraw(app);
}

void close_sheet(App& app) {
  if (app.ui.sheet == SheetKind::SaveChanges) {
    answer_save_changes(app, SheetButton::Cancel);
    return;
  }
  commit_focus(app, std::nullopt);
  if (app.ui.sheet == SheetKind::Crash) {
    note("report: Don’t send");
    app.services.clear_pending_report(false);
  }
  app.ui.sheet = SheetKind::None;
  give_back_name_focus(app);
  request_redraw(app);
}

void run_sheet_button(App& app, SheetButton button) {
  switch (button) {
    case SheetButton::Close:
    case SheetButton::DontSend: close_sheet(app); break;
    case SheetButton::SendReport:
      app.ui.sheet = SheetKind::None;
      commit_focus(app, std::nullopt);
      make_report_now(app, app.crash_reason.empty() ? std::string("crash") : app.crash_reason);
      give_back_name_focus(app);
      break;
    case SheetButton::Site: open_with_shell(app.services, website_url()); break;
    case SheetButton::Support: open_with_shell(app.services, std::string("mailto:") + build::support_email); break;
    case SheetButton::Licenses: open_licenses(app.services); break;
    case SheetButton::Backdrop: break;  // a click behind the sheet keeps it
    case SheetButton::Save:
    case SheetButton::DontSave:
    case SheetButton::Cancel: answer_save_changes(app, button); break;
  }
  request_redraw(app);
}

}  // namespace zavrin
