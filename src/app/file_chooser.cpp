#include "app/file_chooser.h"

#include "diag/note.h"

namespace zavrin {
namespace {
FileChooser g_chooser;  // UI thread only
}

std::optional<std::vector<std::filesystem::path>> choose_files(const std::string& title, bool folders, bool several,
                                                                const std::string& extensions) {
  FileDialog dialog{title, folders, several, extensions};
  if (g_chooser) return g_chooser(dialog);
  FileDialogAnswer answer = run_file_dialog(dialog);
  if (!answer.shown) {
    note("dialog: no file dialog program (zenity) to show \"" + title + "\"");
    return std::nullopt;
  }
  if (answer.paths.empty()) return std::nullopt;
  return std::move(answer.paths);
}

void set_file_chooser_for_tests(FileChooser chooser) { g_chooser = std::move(chooser); }

}  // namespace zavrin
