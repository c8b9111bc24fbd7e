#pragma once
// Small text helpers of the updater (the shared ones are in tags/util/text.h).
#include <string>
#include <string_view>

namespace zavrin {

// Trims Unicode White_Space from both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text);

}  // namespace zavrin
