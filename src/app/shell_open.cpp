#include "app/shell_open.h"

#include "diag/note.h"
#include "platform/shell.h"

namespace zavrin {
namespace {
std::function<void(const std::string&)> g_opener;  // UI thread only
}

void open_with_shell(const std::string& target) {
  note("open: " + target);
  if (g_opener) {
    g_opener(target);
  } else {
    (void)open_with_system(target);
  }
}

void set_shell_opener_for_tests(std::function<void(const std::string&)> opener) { g_opener = std::move(opener); }

}  // namespace zavrin
