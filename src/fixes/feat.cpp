// Featured artists written into a title or an artist name.
#include "fixes/fixes.h"
#include "fixes/patterns.h"
#include "tags/util/text.h"

namespace zavrin {

std::optional<FeatMatch> find_feat(std::string_view text) {
  if (auto m = fixes::bracketed_feat().find(text)) {
    return FeatMatch{m->start, m->end, std::string(m->group(text, 1))};
  }
  auto m = fixes::trailing_feat().find(text);
  if (!m) return std::nullopt;
  FeatMatch found{m->start, m->end, std::string(m->group(text, 1))};
  // An open-ended clause stops before bracketed groups at the very end: in
  // "Song feat. Bob (Radio Edit)" the names are "Bob" and "(Radio Edit)" stays.
  if (auto groups = fixes::trailing_bracket_groups().find(found.names)) {
    std::string names = found.names.substr(0, groups->start);
    if (!trim_owned(names).empty()) {
      found.end = m->groups[0]->first + groups->start;
      found.names = std::move(names);
    }
  }
  return found;
}

std::string merge_names(std::string_view first, std::string_view second) {
  std::string a = trim_owned(first);
  std::string b = trim_owned(second);
  std::string out = a;
  if (!b.empty() && unicode_lower(a) != unicode_lower(b)) {
    if (!out.empty()) out += ", ";
    out += b;
  }
  return out;
}

}  // namespace zavrin
