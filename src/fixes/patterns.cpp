// The patterns of the fixes in ICU syntax. These rules keep them exact:
// - `$` would also match before a final line break, so the end is `\z`;
// - Unicode space is the White_Space property (it holds U+0085) written out as
//   `[\p{White_Space}]` rather than left to an engine's `\s`, and since ICU's `.` stops
//   at more than a line feed, "any character but a line feed" is `[^\n]`;
// - ICU's case-insensitive mode folds whole strings (it would take "ﬁnal" for "final"),
//   so case is ignored letter by letter with sets (`ci`), as simple case folding does;
// - the word boundary before a leftover word is an ASCII one ("Cafémaster 2" ends in
//   the word "master"), written with look-arounds on [A-Za-z0-9_].
#include "fixes/patterns.h"

#include <string>

namespace zavrin::fixes {
namespace {

const std::string ws = "[\\p{White_Space}]";
const std::string non_ws = "[^\\p{White_Space}]";
const std::string sep = "[\\p{White_Space}_\\-.]";  // blanks, "_", "-", "."
const std::string at_ws_run_start = "(?<![\\p{White_Space}])";
const std::string at_sep_run_start = "(?<![\\p{White_Space}_\\-.])";
const std::string ascii_boundary =
    "(?:(?<=[A-Za-z0-9_])(?![A-Za-z0-9_])|(?<![A-Za-z0-9_])(?=[A-Za-z0-9_]))";

std::string feat_word() { return "(?:" + ci("feat") + "\\.?|" + ci("ft") + "\\.?|" + ci("featuring") + ")"; }

// The export-leftover word.
std::string leftover_word() {
  return "(?:" + ci("final") + "|" + ci("master") + "(?:" + ci("ed") + ")?|" + ci("bounce") + "|" + ci("print") + "|" +
         ci("wip") + "|" + ci("mixdown") + "|" + ci("export") + "|" + ci("render") + ")";
}

// A version: "v2", "ver. 3", "version 4" or a bare number.
std::string version() {
  return "(?:" + ci("v") + "(?:" + ci("er") + "(?:" + ci("sion") + ")?)?\\.?" + ws + "*[0-9]+|[0-9]+)";
}

}  // namespace

const Regex& title_feat_form() {
  static const Regex r("^([^\\n]*" + non_ws + ") \\(feat\\. ([^()]+)\\)\\z");
  return r;
}

const Regex& bracketed_feat() {
  static const Regex r(at_ws_run_start + ws + "*[(\\[]" + ws + "*" + feat_word() + ws + "+([^)\\]]+?)" + ws + "*[)\\]]");
  return r;
}

const Regex& trailing_feat() {
  static const Regex r(at_ws_run_start + ws + "+" + feat_word() + ws + "+([^\\n]+)\\z");
  return r;
}

const Regex& trailing_bracket_groups() {
  static const Regex r(at_ws_run_start + "(?:" + ws + "*[(\\[][^()\\[\\]\\n]*[)\\]])+" + ws + "*\\z");
  return r;
}

const Regex& explicit_mark() {
  static const Regex r(at_ws_run_start + ws + "*[(\\[]" + ws + "*(?:" + ci("explicit") + "(?:" + ws + "+" + ci("version") + ")?|" +
                       ci("dirty") + ")" + ws + "*[)\\]]");
  return r;
}

const Regex& leftover(int n) {
  static const Regex l1(at_sep_run_start + sep + "*" + ascii_boundary + leftover_word() + sep + "*" + version() + ws + "*\\z");
  static const Regex l2(at_ws_run_start + ws + "*[(\\[]" + ws + "*" + leftover_word() + "(?:" + sep + "*" + version() + ")?" + ws +
                        "*[)\\]]" + ws + "*\\z");
  static const Regex l3(at_ws_run_start + "(?:" + ws + "+|(?<![_\\-]))[_\\-]+" + ws + "*" + leftover_word() + ws + "*\\z");
  static const Regex l4(at_sep_run_start + sep + "+" + ci("v") + "\\.?" + ws + "*[0-9]+" + ws + "*\\z");
  static const Regex l5(at_ws_run_start + ws + "*[(\\[]" + ws + "*" + ci("v") + "\\.?" + ws + "*[0-9]+" + ws + "*[)\\]]" + ws + "*\\z");
  switch (n) {
    case 0:
      return l1;
    case 1:
      return l2;
    case 2:
      return l3;
    case 3:
      return l4;
    default:
      return l5;
  }
}

const Regex& trailing_leftover_word() {
  static const Regex r(at_ws_run_start + ws + "+(" + leftover_word() + ")" + ws + "*\\z");
  return r;
}

const Regex& word_capital() {
  static const Regex r("(^|[\\-'\\x{2019}(\\[])(\\p{L})");
  return r;
}

const Regex& word_core() {
  static const Regex r("^[^\\p{L}\\p{N}]+|(?<![^\\p{L}\\p{N}\\&])[^\\p{L}\\p{N}\\&]+\\z");
  return r;
}

const Regex& break_mark_at_end() {
  static const Regex r("[:(\\[\\-\\x{2013}\\x{2014}]" + ws + "*\\z");
  return r;
}

const Regex& file_extension() {
  static const Regex r("\\.[a-zA-Z0-9\\x{212A}\\x{17F}]{2,5}\\z");
  return r;
}

const Regex& leading_track_number() {
  static const Regex r("^" + ws + "*(?:[0-9]{1,3}|[a-dA-D][0-9]{1,2})(?:" + ws + "*[\\-_.)]+" + ws + "*|" + ws + "+)");
  return r;
}

const Regex& underscore_runs() {
  static const Regex r("_+");
  return r;
}

const Regex& white_space_runs() {
  static const Regex r(ws + "{2,}");
  return r;
}

}  // namespace zavrin::fixes
