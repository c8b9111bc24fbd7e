#pragma once
// A compiled ICU regular expression used on UTF-8 text, with byte offsets in and out.
// Patterns are written in ICU's syntax: `\z` for the very end, `[\p{White_Space}]`
// for Unicode space and explicit letter sets where matching ignores case.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavrin::fixes {

struct RegexMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  // Byte ranges of the capture groups (index 0 = group 1); none when a group took no part.
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> groups;

  std::string_view group(std::string_view text, std::size_t n) const;  // n from 1
};

class Regex {
 public:
  // A pattern that does not compile is a programming error and ends the program.
  explicit Regex(std::string_view pattern);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  std::optional<RegexMatch> find(std::string_view text, std::size_t from = 0) const;
  // The leftmost match replaced by the literal text.
  std::string replace_first(std::string_view text, std::string_view with) const;
  // Every non-overlapping match, left to right, replaced by the literal text.
  std::string replace_all(std::string_view text, std::string_view with) const;
  // Every match replaced by what `make` returns for it.
  std::string replace_all(std::string_view text,
                          const std::function<std::string(std::string_view, const RegexMatch&)>& make) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
};

// The letters of an ASCII word as sets that match either case the way simple case
// folding does (k also matches U+212A, s also matches U+017F).
std::string ci(std::string_view word);

}  // namespace zavrin::fixes
