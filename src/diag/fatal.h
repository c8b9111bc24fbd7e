#pragma once
// A broken internal invariant: recorded through the fatal-error hook (a "fatal" log
// line, the run record marked); then a worker thread ends, and on the UI thread the
// whole process.
#include <source_location>
#include <string_view>

namespace zavrin {

[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace zavrin
