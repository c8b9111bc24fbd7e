/*
 * Passes a target on to the desktop, noting it before the attempt.
 */
#include "app/shell_open.h"

#include "diag/note.h"

namespace zavrin {

void open_with_shell(const ShellServices& services, const std::string& target) {
  note("open: " + target);
  services.open_target(target);
}

}  // namespace zavrin
