#pragma once
// Opening a file, a web address or a mailto: link with the user's program.
#include <functional>
#include <string>

namespace zavrin {

// Notes "open: {}" and hands the target to the desktop; the outcome is not looked at.
void open_with_shell(const std::string& target);

// Replaces the opener (tests); an empty function puts the real one back.
void set_shell_opener_for_tests(std::function<void(const std::string&)> opener);

}  // namespace zavrin
