#pragma once
// The one logging call for code outside diagnostics: the text goes to standard
// error and, once diagnostics run, to the redacted log. Its kind is the part before
// the first ": " (at most 12 bytes, no space), else "event". Never fails, never waits.
#include <string_view>

namespace zavrin {

void note(std::string_view text);

}  // namespace zavrin
