/*
 * Runs ICU regular expressions over UTF-8 text. Each search opens the text and makes its own
 * matcher in with_matcher, and next_match turns ICU's answer into a RegexMatch of byte offsets.
 * find asks for one match and replace_first builds on it, while both replace_all forms share one
 * loop over a single matcher. The compiled pattern is set once in the constructor; searches keep
 * no state in the Regex.
 */
#include "fixes/regex.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <cstdio>
#include <cstdlib>
#include "util/utf8.h"

namespace zavrin::fixes {

struct Regex::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

// The offsets only fit the text that was searched, so pass that same text; the result is a view
// into it. A group that took no part and one that matched nothing both come back empty. A range of
// 7 to 10 gives the three bytes from 7.
std::string_view RegexMatch::group(std::string_view text, std::size_t n) const {
  if (n == 0 || n > groups.size() || !groups[n - 1]) return {};
  auto [a, b] = *groups[n - 1];
  return text.substr(a, b - a);
}

Regex::Regex(std::string_view pattern) : compiled_(std::make_unique<Compiled>()) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parse_error{};
  icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(),
                                                                             static_cast<std::int32_t>(pattern.size())));
  // The flags are 0, so matching is case-sensitive unless the pattern itself spells out both
  // cases, as ci does.
  compiled_->pattern.reset(icu::RegexPattern::compile(source, 0, parse_error, status));
  if (U_FAILURE(status) || !compiled_->pattern) {
    std::fprintf(stderr, "fixes: bad pattern at offset %d: %.*s\n", parse_error.offset,
                 static_cast<int>(pattern.size()), pattern.data());
    std::abort();
  }
}

// Defined here because unique_ptr needs the complete Compiled type to delete it, and the header
// only declares it.
Regex::~Regex() = default;

namespace {

// In ICU's units of match-engine steps, "typically on the order of milliseconds".
constexpr std::int32_t search_step_limit = 100;

// Runs `body` with a matcher over the UTF-8 text; the matcher's indexes are byte offsets.
template <class Body>
void with_matcher(const icu::RegexPattern& pattern, std::string_view text, Body&& body) {
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
  // On a failure here or in making the matcher, `body` never runs, so callers must start from a
  // result that suits that case.
  if (U_FAILURE(status)) return;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
  if (U_SUCCESS(status) && matcher) {
    matcher->reset(ut);
    // Text read from files can be built to make a backtracking search take hours; a
    // search that runs this long counts as finding nothing (no real title comes close).
    matcher->setTimeLimit(search_step_limit, status);
    body(*matcher);
  }
  // The matcher still refers to the text through `ut`, so it goes before the UText is closed.
  matcher.reset();
  utext_close(ut);
}

std::optional<RegexMatch> next_match(icu::RegexMatcher& m, std::size_t from, std::size_t size) {
  UErrorCode status = U_ZERO_ERROR;
  if (from > size) return std::nullopt;
  // A search stopped by the time limit ends up here as well and looks like no match.
  if (!m.find(static_cast<std::int64_t>(from), status) || U_FAILURE(status)) return std::nullopt;
  RegexMatch out;
  out.start = static_cast<std::size_t>(m.start64(status));
  out.end = static_cast<std::size_t>(m.end64(status));
  const std::int32_t count = m.groupCount();
  for (std::int32_t g = 1; g <= count; ++g) {
    std::int64_t a = m.start64(g, status);
    std::int64_t b = m.end64(g, status);
    if (U_FAILURE(status) || a < 0 || b < 0) {
      // An empty entry keeps later groups at their own index.
      out.groups.emplace_back(std::nullopt);
      // ICU calls do nothing once status holds an error, so it is cleared before the next group is
      // read.
      status = U_ZERO_ERROR;
    } else {
      out.groups.emplace_back(std::make_pair(static_cast<std::size_t>(a), static_cast<std::size_t>(b)));
    }
  }
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

}  // namespace

std::optional<RegexMatch> Regex::find(std::string_view text, std::size_t from) const {
  std::optional<RegexMatch> found;
  with_matcher(*compiled_->pattern, text, [&](icu::RegexMatcher& m) { found = next_match(m, from, text.size()); });
  return found;
}

// `with` is appended as it stands, so "$1" in it stays those two characters.
std::string Regex::replace_first(std::string_view text, std::string_view with) const {
  auto m = find(text);
  if (!m) return std::string(text);
  std::string out(text.substr(0, m->start));
  out += with;
  out += text.substr(m->end);
  return out;
}

std::string Regex::replace_all(std::string_view text, std::string_view with) const {
  return replace_all(text, [&](std::string_view, const RegexMatch&) { return std::string(with); });
}

// `make` gets the whole text with the match, so it can read groups through match.group. What it
// returns is not searched again.
std::string Regex::replace_all(std::string_view text,
                               const std::function<std::string(std::string_view, const RegexMatch&)>& make) const {
  std::string out;
  // Tells "no matcher could be made" from "nothing matched"; without it a failed set-up would
  // return an empty string instead of the text.
  bool ran = false;
  with_matcher(*compiled_->pattern, text, [&](icu::RegexMatcher& m) {
    ran = true;
    std::size_t copied = 0;
    std::size_t from = 0;
    while (auto match = next_match(m, from, text.size())) {
      out += text.substr(copied, match->start - copied);
      out += make(text, *match);
      copied = match->end;
      if (match->end == match->start) {
        // An empty match: step over one character so the search moves on.
        if (match->end >= text.size()) break;
        // The step covers a whole character, so a multi-byte one is never split. Replacing `x*` by
        // "-" in "abc" gives "-a-b-c-": each empty match adds a dash, then one letter is copied,
        // and the match at the end stops the loop.
        const std::size_t step = utf8::next_boundary(text, match->end) - match->end;
        out += text.substr(match->end, step);
        copied = match->end + step;
        from = copied;
      } else {
        from = match->end;
      }
    }
    out += text.substr(copied);
  });
  if (!ran) return std::string(text);
  return out;
}

// Builds a piece of pattern, not plain text: "ok" becomes `[oO][kK\x{212A}]`. Characters other
// than ASCII letters pass through unescaped, so a "." keeps its special meaning.
std::string ci(std::string_view word) {
  std::string out;
  for (char c : word) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    if (!lower && !upper) {
      out += c;
      continue;
    }
    const char lo = lower ? c : static_cast<char>(c - 'A' + 'a');
    const char up = static_cast<char>(lo - 'a' + 'A');
    out += '[';
    out += lo;
    out += up;
    if (lo == 'k') out += "\\x{212A}";
    if (lo == 's') out += "\\x{17F}";
    out += ']';
  }
  return out;
}

}  // namespace zavrin::fixes
