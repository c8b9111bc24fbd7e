// The fixes of one title: explicit mark, featured artists, export leftovers, capitals.
#include "fixes/fixes.h"
#include "fixes/patterns.h"
#include "tags/util/text.h"

namespace zavrin {
namespace {

std::string without(std::string_view text, std::size_t start, std::size_t end) {
  std::string out(text.substr(0, start));
  out += text.substr(end);
  return out;
}

}  // namespace

// The steps run in a fixed order, each on the title the one before left, and `keys` names those
// that took effect, in that order.
TitleFixes fix_title(std::string_view title, std::string_view feat, bool explicit_flag) {
  TitleFixes out;
  out.title = trim_owned(title);
  out.feat = std::string(feat);
  out.explicit_ = explicit_flag;

  if (auto m = fixes::explicit_mark().find(out.title)) {
    out.title = trim_owned(without(out.title, m->start, m->end));
    out.explicit_ = true;
    out.keys.emplace_back("explicit");
  }

  if (auto clause = find_feat(out.title)) {
    // A clause with nothing before it stays, since cutting it out could leave no title.
    if (!trim_owned(std::string_view(out.title).substr(0, clause->start)).empty()) {
      // Closing brackets at the end of the names are dropped: "Ann)]" becomes "Ann".
      std::string names = clause->names;
      while (!names.empty() && (names.back() == ')' || names.back() == ']')) names.pop_back();
      out.feat = merge_names(out.feat, names);
      // The clause's offsets belong to the title as searched, so it is cut only now.
      out.title = trim_owned(without(out.title, clause->start, clause->end));
      out.keys.emplace_back("feat");
    }
  }

  std::string stripped = strip_leftovers(out.title);
  // The title is already trimmed, so a difference means that a leftover went, not just outer
  // space.
  if (stripped != out.title) {
    out.title = std::move(stripped);
    out.keys.emplace_back("leftovers");
  }

  if (is_shouting(out.title)) {
    out.title = title_case(out.title);
    out.keys.emplace_back("caps");
  }
  return out;
}

std::string strip_leftovers(std::string_view input) {
  std::string text(input);
  // Passes repeat until one changes nothing, because a removal can let another pattern match. A
  // removal that would leave only space is refused.
  while (true) {
    bool changed = false;
    for (int n = 0; n < 5; ++n) {
      std::string result = fixes::leftover(n).replace_first(text, "");
      if (result != text && !trim_owned(result).empty()) {
        text = std::move(result);
        changed = true;
      }
    }
    if (auto m = fixes::trailing_leftover_word().find(text)) {
      // Only a word in capitals goes: "Song Final" may be the title itself.
      std::string_view word = m->group(text, 1);
      // In a title that is shouting as a whole, capitals say nothing about its last word, so it
      // stays.
      if (unicode_upper(word) == word && !is_shouting(text)) {
        std::string before = trim_owned(std::string_view(text).substr(0, m->start));
        if (!before.empty()) {
          text = std::move(before);
          changed = true;
        }
      }
    }
    if (!changed) break;
  }
  return trim_owned(text);
}

}  // namespace zavrin
