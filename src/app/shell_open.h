#pragma once
// Opening a file, a web address or a mailto: link with the user's program.
#include <string>

#include "app/services.h"

namespace zavrin {

// Notes "open: {}" and hands the target to the desktop through `services`; the
// outcome is not looked at.
void open_with_shell(const ShellServices& services, const std::string& target);

}  // namespace zavrin
