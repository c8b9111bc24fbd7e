#pragma once
// The save button's text.
#include <string>

#include "release/release.h"

namespace zavrin {

// What the save button says for the release's status.
std::string save_button_label(const ReleaseStatus& status);

}  // namespace zavrin
