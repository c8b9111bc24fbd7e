#pragma once
// The natural order of file and folder names: digit runs compare as numbers, case
// and Latin-1 accents are ignored.
#include <string>
#include <string_view>

namespace zavrin {

// Negative when a sorts before b, 0 when equal, positive after.
int natural_cmp(std::string_view a, std::string_view b);

// The folded form of one character: full lower case (root locale), then Latin-1
// accented letters mapped to their base letter (æ, ß, ð, þ stay).
std::string fold_name_char(char32_t c);

}  // namespace zavrin
