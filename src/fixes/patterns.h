#pragma once
// The compiled patterns of the fixes, each made once on first use and shared.
#include "fixes/regex.h"

namespace zavrin::fixes {

const Regex& title_feat_form();     // "Title (feat. Names)", split at once
const Regex& bracketed_feat();      // "(feat. Names)" anywhere
const Regex& trailing_feat();       // " feat. Names" to the end
const Regex& trailing_bracket_groups();  // "(Radio Edit) [Live]" at the very end
const Regex& explicit_mark();       // "(Explicit)", "[Dirty]" …
const Regex& leftover(int n);       // the five leftover patterns, n = 0..4 in the order tried
const Regex& trailing_leftover_word();
const Regex& word_capital();
const Regex& word_core();
const Regex& break_mark_at_end();
const Regex& file_extension();
const Regex& leading_track_number();
const Regex& underscore_runs();
const Regex& white_space_runs();

}  // namespace zavrin::fixes
