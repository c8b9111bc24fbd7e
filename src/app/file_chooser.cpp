/*
 * Asks the shell's dialog service for paths and folds its two empty outcomes, no dialog shown and
 * nothing chosen, into one nullopt, so a list that is returned holds at least one path.
 */
#include "app/file_chooser.h"

#include "diag/note.h"

namespace zavrin {

std::optional<std::vector<std::filesystem::path>> choose_files(const ShellServices& services, const std::string& title,
                                                                bool folders, bool several,
                                                                const std::string& extensions) {
  FileDialogAnswer answer = services.file_dialog(FileDialog{title, folders, several, extensions});
  if (!answer.shown) {
    note("dialog: no file dialog program (zenity) to show \"" + title + "\"");
    return std::nullopt;
  }
  if (answer.paths.empty()) return std::nullopt;
  return std::move(answer.paths);
}

}  // namespace zavrin
