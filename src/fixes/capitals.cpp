// Titles written in capitals and the title capitals that replace them.
#include <unicode/uchar.h>

#include <array>
#include <cstdint>

#include "fixes/fixes.h"
#include "fixes/patterns.h"
#include "tags/util/text.h"
#include "util/utf8.h"

namespace zavrin {
namespace {

// Matching is exact, so acronyms must be listed in capitals and small words in lower case. The
// array sizes must equal the number of entries: a spare slot would be an empty string and match a
// word that consists of punctuation alone.
constexpr std::array<std::string_view, 24> acronyms = {"DJ", "MC", "TV",  "UK",  "US",  "LA",  "OK",  "FM",
                                                       "AM", "EP", "LP",  "II",  "IV",  "VI",  "IX",  "XI",
                                                       "USA", "NYC", "UFO", "III", "VII", "XII", "R&B", "VIII"};
constexpr std::array<std::string_view, 24> small_words = {"a",   "an",  "or",  "so",  "at",   "by",   "in",   "of",
                                                          "on",  "to",  "up",  "as",  "vs",   "the",  "and",  "but",
                                                          "nor", "for", "yet", "via", "from", "into", "with", "feat"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view word) {
  for (std::string_view w : list) {
    if (w == word) return true;
  }
  return false;
}

// The sign is tested before the cast, which would turn a negative value into a huge code point;
// such a value counts as part of a word.
bool is_blank(UChar32 c) { return c >= 0 && is_trim_char(static_cast<char32_t>(c)); }

struct Run {
  std::size_t start;
  std::size_t end;
  bool blank;
};

// The runs cover the text without gaps and alternate between blank and non-blank, so the word
// before the word at index r is at r - 2. title_case relies on this.
std::vector<Run> cut_runs(std::string_view text) {
  std::vector<Run> runs;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    bool blank = is_blank(utf8::next_raw(text, i));
    if (!runs.empty() && runs.back().blank == blank) {
      runs.back().end = i;
    } else {
      runs.push_back({start, i, blank});
    }
  }
  return runs;
}

std::string capitalise_word(std::string_view word) {
  return fixes::word_capital().replace_all(word, [](std::string_view w, const fixes::RegexMatch& m) {
    std::string_view mark = m.group(w, 1);
    std::string_view letter = m.group(w, 2);
    // A letter after an apostrophe keeps its case, while one after a hyphen or opening bracket is
    // raised: "don't" becomes "Don't", "rock-solid" becomes "Rock-Solid".
    if (mark == "'" || mark == "\u2019") return std::string(w.substr(m.start, m.end - m.start));
    return std::string(mark) + unicode_upper(letter);
  });
}

}  // namespace

bool is_shouting(std::string_view text) {
  std::string letters;
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    UChar32 c = utf8::next_raw(text, i);
    if (c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) {
      letters.append(text.substr(start, i - start));
      ++count;
    }
  }
  // Letters are counted, not bytes or signs: "AC/DC" has four and passes, "ABC" has three and
  // doesn't.
  if (count < 4) return false;
  // The second test rules out scripts without case, whose letters equal both their upper and lower
  // forms.
  if (unicode_upper(letters) != letters || unicode_lower(letters) == letters) return false;
  return trim_owned(text) != "VIII";
}

std::string title_case(std::string_view text) {
  const std::string lower = unicode_lower(text);
  const std::vector<Run> runs = cut_runs(lower);
  // runs.size() means "no word yet", so a text of blanks alone never matches either index.
  std::size_t first_word = runs.size();
  std::size_t last_word = runs.size();
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (runs[r].blank) continue;
    if (first_word == runs.size()) first_word = r;
    last_word = r;
  }

  std::string out;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    std::string_view word = std::string_view(lower).substr(runs[r].start, runs[r].end - runs[r].start);
    if (runs[r].blank) {
      out += word;
      continue;
    }
    // The core is the word without its outer punctuation, so "(dj)" is looked up as "DJ" and
    // written back as "(DJ)" with its brackets kept. This test precedes the small-word rule.
    const std::string core = fixes::word_core().replace_all(word, "");
    const std::string upper_core = unicode_upper(core);
    if (listed(acronyms, upper_core)) {
      std::string w(word);
      std::size_t at = w.find(core);
      if (at != std::string::npos) w.replace(at, core.size(), upper_core);
      out += w;
      continue;
    }
    const bool inside = r != first_word && r != last_word;
    // The mark can only be the last character of the previous word (blank runs hold no
    // marks), so the test looks at that word and the blanks after it, not the whole text.
    const std::size_t from = r >= 2 ? runs[r - 2].start : 0;
    // In "home: the return" the text before "the" ends in a colon and a blank, so "the" becomes
    // "The"; without the colon it would stay small.
    const bool after_break =
        fixes::break_mark_at_end().find(std::string_view(lower).substr(from, runs[r].start - from)).has_value();
    if (inside && !after_break && listed(small_words, unicode_lower(core))) {
      out += word;
      continue;
    }
    out += capitalise_word(word);
  }
  return out;
}

}  // namespace zavrin
