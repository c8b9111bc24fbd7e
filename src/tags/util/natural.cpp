/*
 * Names are compared by walking both strings in step and deciding at the first difference. When
 * both sides stand at a digit, the whole runs are weighed as numbers; two ASCII characters are
 * folded in place, and any other pair goes through fold_name_char, so both paths must fold ASCII
 * alike.
 */
#include "tags/util/natural.h"


#include "tags/util/text.h"
#include "util/utf8.h"

namespace zavrin {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char32_t fold_latin1(char32_t c) {
  if (c >= 0xE0 && c <= 0xE5) return U'a';
  if (c == 0xE7) return U'c';
  if (c >= 0xE8 && c <= 0xEB) return U'e';
  if (c >= 0xEC && c <= 0xEF) return U'i';
  if (c == 0xF1) return U'n';
  if ((c >= 0xF2 && c <= 0xF6) || c == 0xF8) return U'o';
  if (c >= 0xF9 && c <= 0xFC) return U'u';
  if (c == 0xFD || c == 0xFF) return U'y';
  return c;
}

}  // namespace

std::string fold_name_char(char32_t c) {
  if (c < 0x80) {
    char ch = static_cast<char>(c);
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return std::string(1, ch);
  }
  std::string one;
  append_utf8(one, c);
  std::string lower = unicode_lower(one);
  std::string out;
  // Lower-casing one character can give several code points (U+0130 becomes "i" and a combining
  // dot), so the whole result is walked and each is folded.
  for (std::size_t i = 0; i < lower.size();) append_utf8(out, fold_latin1(utf8::next(lower, i)));
  return out;
}

int natural_cmp(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (true) {
    if (j >= b.size()) return i >= a.size() ? 0 : 1;
    if (i >= a.size()) return -1;
    if (is_digit(a[i]) && is_digit(b[j])) {
      std::size_t ie = i, je = j;
      while (ie < a.size() && is_digit(a[ie])) ++ie;
      while (je < b.size() && is_digit(b[je])) ++je;
      // Leading zeros are left out of the comparison, so "007" and "7" tie here and the walk goes
      // on behind both runs.
      std::size_t is = i, js = j;
      while (is < ie && a[is] == '0') ++is;
      while (js < je && b[js] == '0') ++js;
      const std::size_t la = ie - is, lb = je - js;
      // Without leading zeros the longer run is the larger number: "12" beats "9" by 2 digits to
      // 1. Nothing is converted to an integer, so no run is too long.
      if (la != lb) return la < lb ? -1 : 1;
      int c = a.substr(is, la).compare(b.substr(js, lb));
      if (c != 0) return c < 0 ? -1 : 1;
      i = ie;
      j = je;
      continue;
    }
    // ASCII on both sides: fold in place without building strings.
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (ca < 0x80 && cb < 0x80) {
      auto la = static_cast<unsigned char>((ca >= 'A' && ca <= 'Z') ? ca + 32 : ca);
      auto lb = static_cast<unsigned char>((cb >= 'A' && cb <= 'Z') ? cb + 32 : cb);
      if (la != lb) return la < lb ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    std::string fa = fold_name_char(utf8::next(a, i));
    std::string fb = fold_name_char(utf8::next(b, j));
    int c = fa.compare(fb);
    if (c != 0) return c < 0 ? -1 : 1;
  }
}

}  // namespace zavrin
