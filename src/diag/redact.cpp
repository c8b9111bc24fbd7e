#include "diag/redact.h"

#include <algorithm>
#include <array>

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

bool may_follow_extension(std::string_view seg, std::size_t i) {
  if (i >= seg.size()) return true;
  char c = seg[i];
  return c == ' ' || c == ')' || c == ',' || c == ':';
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
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c != '/' && c != '\\') {
      out += c;
      ++i;
      continue;
    }
    out += c;
    std::size_t start = i + 1;
    std::size_t end = start;
    while (end < text.size() && !ends_segment(text[end])) ++end;
    out += redact_segment(text.substr(start, end - start));
    i = end;  // the ending character is handled by the walk (a slash starts a segment)
  }
  return out;
}

std::string redact_names(std::string_view text_in, const std::vector<std::string>& names) {
  std::string text(text_in);
  for (const auto& name : names) {
    if (name.empty()) continue;
    std::string out;
    std::size_t pos = 0, copied = 0;
    bool changed = false;
    while (true) {
      std::size_t at = text.find(name, pos);
      if (at == std::string::npos) break;
      std::size_t after = at + name.size();
      bool free_before = at == 0 || !is_letter_or_digit(decode_before(text, at));
      std::size_t len = 1;
      bool free_after = after >= text.size() || !is_letter_or_digit(decode_at(text, after, &len));
      if (free_before && free_after) {
        out.append(text, copied, at - copied);
        out += "<name>";
        copied = after;
        changed = true;
      }
      pos = after;
    }
    if (changed) {
      out.append(text, copied, std::string::npos);
      text = std::move(out);
    }
  }
  return text;
}

std::string redact(const std::vector<std::string>& names, std::string_view text, const std::vector<std::string>& homes,
                   std::string_view support_email) {
  std::string s = redact_home(text, homes);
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
