#include "diag/redact.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "util/utf8.h"

namespace zavrin {
namespace {

using namespace utf8;

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::string out;
  std::size_t pos = 0;
  while (true) {
    std::size_t at = text.find(from, pos);
    if (at == std::string::npos) break;
    out.append(text, pos, at - pos);
    out += to;
    pos = at + from.size();
  }
  if (pos == 0) return;
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

bool letter_or_digit_at(std::string_view s, std::size_t i, std::size_t* len) {
  char32_t c = decode_at(s, i, len);
  return is_letter_or_digit(c);
}

std::string redact_word(std::string_view word, std::string_view support) {
  std::size_t at = word.find('@');
  if (at == std::string_view::npos) return std::string(word);
  std::size_t next = word.find('@', at + 1);
  std::string_view domain = word.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1);
  if (domain.find('.') == std::string_view::npos) return std::string(word);
  // The core runs from the first letter or digit to the last one.
  std::size_t first = std::string_view::npos, last_end = 0;
  for (std::size_t i = 0; i < word.size();) {
    std::size_t len = 1;
    if (letter_or_digit_at(word, i, &len)) {
      if (first == std::string_view::npos) first = i;
      last_end = i + len;
    }
    i += len;
  }
  if (first == std::string_view::npos) return std::string(word);  // punctuation only: nothing to hide
  std::string_view core = word.substr(first, last_end - first);
  // Only the support address itself (alone or as a bare mailto: link) is kept; a
  // longer address that merely ends with it is someone's own.
  if (!support.empty() && (core == support || (core.size() == support.size() + 7 &&
                                               core.substr(0, 7) == "mailto:" && core.substr(7) == support))) {
    return std::string(word);
  }
  std::string out(word.substr(0, first));
  out += "<email>";
  out += word.substr(last_end);
  return out;
}

constexpr std::array<std::string_view, 17> kExtensions = {"mp3", "m4a", "aac", "wav",  "wave", "aif",
                                                          "aiff", "aifc", "flac", "ogg", "opus", "mp4",
                                                          "jpg", "jpeg", "png",  "webp", "tmp"};

bool ends_segment(char c) {
  return c == '"' || c == '\'' || c == '/' || c == '<' || c == '>' || c == '\\' || c == '\n';
}

// An extension ends where no letter or digit follows it: the end, a blank, a
// bracket, or the "." or ";" that ends a sentence or a list.
bool may_follow_extension(std::string_view seg, std::size_t i) {
  if (i >= seg.size()) return true;
  std::size_t len = 1;
  return !is_letter_or_digit(decode_at(seg, i, &len));
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// First ".ext" in seg, letters compared without case.
std::size_t find_extension(std::string_view seg, std::string_view ext) {
  if (seg.size() < ext.size() + 1) return std::string_view::npos;
  for (std::size_t i = 0; i + ext.size() + 1 <= seg.size(); ++i) {
    if (seg[i] != '.') continue;
    bool match = true;
    for (std::size_t k = 0; k < ext.size(); ++k) {
      if (lower(seg[i + 1 + k]) != ext[k]) {
        match = false;
        break;
      }
    }
    if (match) return i;
  }
  return std::string_view::npos;
}

std::string redact_segment(std::string_view seg) {
  std::size_t best = std::string_view::npos;
  std::string_view best_ext;
  for (std::string_view ext : kExtensions) {
    std::size_t at = find_extension(seg, ext);
    if (at == std::string_view::npos || !may_follow_extension(seg, at + 1 + ext.size())) continue;
    if (best == std::string_view::npos || at < best) {
      best = at;
      best_ext = ext;
    }
  }
  if (best == std::string_view::npos) return std::string(seg);
  std::string out = "<file>.";
  out += best_ext;
  out += seg.substr(best + 1 + best_ext.size());
  return out;
}

}  // namespace

std::vector<std::string> home_values(const EnvLookup& env) {
  std::vector<std::string> homes;
  for (const char* key : {"USERPROFILE", "HOME"}) {
    auto v = env(key);
    if (!v || v->size() < 3 || !is_valid(*v)) continue;
    if (std::find(homes.begin(), homes.end(), *v) == homes.end()) homes.push_back(*v);
  }
  std::stable_sort(homes.begin(), homes.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  return homes;
}

std::string redact_home(std::string_view text, const std::vector<std::string>& homes) {
  std::string out(text);
  for (const auto& home : homes) {
    if (home.size() < 3) continue;
    replace_all(out, home, "~");
    std::string slashed = home;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    replace_all(out, slashed, "~");
  }
  return out;
}

std::string redact_emails(std::string_view text, std::string_view support_email) {
  if (text.find('@') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    std::size_t end = text.find(' ', pos);
    std::string_view word = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    out += redact_word(word, support_email);
    if (end == std::string_view::npos) break;
    out += ' ';
    pos = end + 1;
  }
  return out;
}

std::string redact_disk(std::string_view text) {
  constexpr std::string_view marker = "/Volumes/";
  std::size_t at = text.find(marker);
  if (at == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, at));
  out += "/Volumes/<disk>";
  std::size_t slash = text.find('/', at + marker.size());
  if (slash != std::string_view::npos) out += text.substr(slash);
  return out;
}

std::string redact_file_names(std::string_view text) {
  // Every segment between two segment-ending characters is looked at, the first one
  // too: a file name standing without its folder is still a file name. What follows
  // a "<" or ">" is not (the markers themselves, "<file>.wav", stay as they are when
  // a redacted text is redacted again).
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (true) {
    std::size_t end = start;
    while (end < text.size() && !ends_segment(text[end])) ++end;
    const bool after_marker = start > 0 && (text[start - 1] == '<' || text[start - 1] == '>');
    std::string_view seg = text.substr(start, end - start);
    out += after_marker ? std::string(seg) : redact_segment(seg);
    if (end >= text.size()) break;
    out += text[end];
    start = end + 1;
  }
  return out;
}

namespace {

bool is_uri_end(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '"' || c == '\'' || c == '<' || c == '>'; }

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

// True when a file: link starts at i (the scheme in any case, at the start of a word).
bool file_uri_at(std::string_view text, std::size_t i) {
  if (i > 0 && is_scheme_char(text[i - 1])) return false;
  if (text.size() - i < 5 || text[i + 4] != ':') return false;
  for (std::size_t k = 0; k < 4; ++k) {
    if (lower(text[i + k]) != "file"[k]) return false;
  }
  return true;
}

// The %-escapes of a link undone, but for control characters (a line break
// decoded would make one note two lines), which stay escaped.
std::string decode_link(std::string_view link) {
  std::string out;
  out.reserve(link.size());
  std::size_t start = 0;
  while (start < link.size()) {
    std::size_t pct = link.find('%', start);
    if (pct == std::string_view::npos || pct + 2 >= link.size()) break;
    const std::string one = percent_decode(link.substr(pct, 3));
    const bool printable = one.size() == 1 && static_cast<unsigned char>(one[0]) >= 0x20 && one[0] != 0x7F;
    out.append(link.substr(start, pct - start));
    if (printable) {
      out += one;
    } else {
      out.append(link.substr(pct, 3));
    }
    start = pct + 3;
  }
  out.append(link.substr(std::min(start, link.size())));
  return repaired(out);
}

// A text made caseless piece by piece, with where each piece came from, so that a
// name found in it can be cut out of the text itself.
struct CaselessText {
  std::string key;
  std::vector<std::size_t> from, to;      // each piece in the text
  std::vector<std::size_t> key_from;      // and where it starts in the key (ascending)
  bool ascii = true;                      // the key is the text lowered byte by byte

  explicit CaselessText(std::string_view text) {
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    if (ascii) {
      key = caseless(text);
      return;
    }
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t j = i;
      (void)utf8::next(text, j);
      while (j < text.size()) {
        std::size_t len = 1;
        if (starts_normal_piece(decode_at(text, j, &len))) break;
        j += len;
      }
      from.push_back(i);
      to.push_back(j);
      key_from.push_back(key.size());
      key += caseless(text.substr(i, j - i));
      i = j;
    }
  }

  // The text range [start, end) of the key range [ks, ke) when both ends fall on
  // piece boundaries.
  std::optional<std::pair<std::size_t, std::size_t>> range(std::size_t ks, std::size_t ke) const {
    if (ascii) return std::make_pair(ks, ke);
    auto first = std::lower_bound(key_from.begin(), key_from.end(), ks);
    if (first == key_from.end() || *first != ks) return std::nullopt;
    auto after = std::lower_bound(key_from.begin(), key_from.end(), ke);
    std::size_t last_piece;
    if (after == key_from.end()) {
      if (ke != key.size()) return std::nullopt;
      last_piece = key_from.size() - 1;
    } else {
      if (*after != ke) return std::nullopt;
      last_piece = static_cast<std::size_t>(after - key_from.begin()) - 1;
    }
    return std::make_pair(from[static_cast<std::size_t>(first - key_from.begin())], to[last_piece]);
  }

  // Where the piece that starts at (or first after) text offset `at` starts in the key.
  std::size_t key_at(std::size_t at) const {
    if (ascii) return at;
    auto it = std::lower_bound(from.begin(), from.end(), at);
    if (it == from.end()) return key.size();
    return key_from[static_cast<std::size_t>(it - from.begin())];
  }
};

bool is_slash(char c) { return c == '/' || c == '\\'; }

// A name inside a folder's name ("/srv/studio/Anna - Demos/…") takes the whole
// folder name with it: [start, end) widened to the component between the slashes
// around it, when both are there.
std::pair<std::size_t, std::size_t> folder_component(std::string_view text, std::size_t start, std::size_t end) {
  std::size_t left = start;
  while (left > 0 && !ends_segment(text[left - 1])) --left;
  std::size_t right = end;
  while (right < text.size() && !ends_segment(text[right])) ++right;
  if (left == 0 || !is_slash(text[left - 1]) || right >= text.size() || !is_slash(text[right])) return {start, end};
  return {left, right};
}

}  // namespace

std::string redact_uris(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (!file_uri_at(text, i)) {
      out += text[i++];
      continue;
    }
    std::size_t end = i + 5;
    while (end < text.size() && !is_uri_end(text[end])) ++end;
    // Decoded, so that the home folder, file names and names inside a file: link
    // are found by the steps that follow; bytes that are not UTF-8 become U+FFFD.
    out += decode_link(text.substr(i, end - i));
    i = end;
  }
  return out;
}

std::string redact_names(std::string_view text_in, const std::vector<std::string>& names) {
  std::string text(text_in);
  std::optional<CaselessText> folded;
  for (const auto& name : names) {
    if (name.empty()) continue;
    const std::string wanted = caseless(name);
    if (wanted.empty()) continue;
    if (!folded) folded.emplace(text);
    std::string out;
    std::size_t pos = 0, copied = 0;
    bool changed = false;
    while (true) {
      std::size_t at = folded->key.find(wanted, pos);
      if (at == std::string::npos) break;
      pos = at + wanted.size();
      auto found = folded->range(at, at + wanted.size());
      if (!found) {
        pos = at + 1;  // inside a composed character: not this name
        continue;
      }
      auto [start, after] = *found;
      bool free_before = start == 0 || !is_letter_or_digit(decode_before(text, start));
      std::size_t len = 1;
      bool free_after = after >= text.size() || !is_letter_or_digit(decode_at(text, after, &len));
      if (!free_before || !free_after || start < copied) continue;
      auto [cut_from, cut_to] = folder_component(text, start, after);
      if (cut_from < copied) cut_from = start;
      out.append(text, copied, cut_from - copied);
      out += "<name>";
      copied = cut_to;
      changed = true;
      // The rest of a folder name went with it: go on behind it.
      if (cut_to > after) pos = std::max(pos, folded->key_at(cut_to));
    }
    if (changed) {
      out.append(text, copied, std::string::npos);
      text = std::move(out);
      folded.reset();
    }
  }
  return text;
}

std::string redact(const std::vector<std::string>& names, std::string_view text, const std::vector<std::string>& homes,
                   std::string_view support_email) {
  std::string s = redact_uris(text);
  s = redact_home(s, homes);
  s = redact_emails(s, support_email);
  s = redact_disk(s);
  s = redact_file_names(s);
  return redact_names(s, names);
}

std::optional<std::string> clean_redaction_name(std::string_view name) {
  std::size_t start = 0, end = name.size();
  while (start < end) {
    std::size_t len = 1;
    char32_t c = decode_at(name, start, &len);
    if (!is_white_space(c)) break;
    start += len;
  }
  while (end > start) {
    std::size_t back = end - 1;
    while (back > start && !is_boundary(name, back)) --back;
    std::size_t len = 1;
    char32_t c = decode_at(name, back, &len);
    if (!is_white_space(c) || back + len != end) break;
    end = back;
  }
  std::string_view trimmed = name.substr(start, end - start);
  if (scalar_count(trimmed) < 3) return std::nullopt;
  return std::string(trimmed);
}

void sort_redaction_names(std::vector<std::string>& names) {
  std::vector<std::pair<std::size_t, std::string>> keyed;
  keyed.reserve(names.size());
  for (auto& n : names) keyed.emplace_back(scalar_count(n), std::move(n));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return a.second < b.second;  // std::string compares bytes as unsigned char
  });
  names.clear();
  for (auto& k : keyed) names.push_back(std::move(k.second));
}

std::vector<std::string> merge_redaction_names(std::vector<std::string> list, std::vector<std::string> names) {
  std::vector<std::string> merged;
  merged.reserve(list.size() + names.size());
  for (auto* source : {&list, &names}) {
    for (auto& n : *source) {
      if (auto c = clean_redaction_name(n)) merged.push_back(std::move(*c));
    }
  }
  sort_redaction_names(merged);
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  return merged;
}

}  // namespace zavrin
