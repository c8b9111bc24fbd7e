#include "diag/note.h"

#include <cstdio>
#include <string>

#include "diag/log.h"
#include "diag/state.h"

namespace zavrin {

void Diagnostics::note_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  // A failed write to standard error is ignored: the log line still follows.
  std::fwrite(line.data(), 1, line.size(), stderr);
  auto [kind, rest] = split_note(text);
  append_log(kind, rest);
}

void note(std::string_view text) { diagnostics().note_line(text); }

}  // namespace zavrin
