#include "diag/note.h"

#include <cstdio>
#include <string>

namespace zavrin {

// Until the diagnostics log is built, notes go to standard error only.
void note(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace zavrin
