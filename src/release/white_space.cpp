// The trim of Unicode white space (the White_Space property), which differs from
// trim_owned: it removes U+0085 and keeps U+FEFF.
#include "release/release.h"
#include "util/utf8.h"

namespace zavrin {
namespace {

bool is_white(std::int32_t c) { return c >= 0 && utf8::is_white_space(static_cast<char32_t>(c)); }

}  // namespace

std::string_view trim_white_space_view(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_white(utf8::next_raw(text, next))) break;
    begin = next;
  }
  std::size_t end = begin;
  std::size_t i = begin;
  while (i < text.size()) {
    if (!is_white(utf8::next_raw(text, i))) end = i;
  }
  return text.substr(begin, end - begin);
}

std::string trim_white_space(std::string_view text) { return std::string(trim_white_space_view(text)); }

}  // namespace zavrin
