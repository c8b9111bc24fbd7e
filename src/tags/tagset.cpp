#include "tags/tagset.h"

#include <ostream>
#include <type_traits>
#include <utility>

#include "tags/util/text.h"

namespace zavrin {

namespace {

constexpr std::string_view phonogram = "\u2117";
constexpr std::string_view copyright_mark = "\u00A9";

// Removes leading ℗, ©, (p) and (c) marks, each followed by trim-set characters.
std::string strip_copyright_marks(std::string text) {
  while (true) {
    // Bytes to drop in this pass; 0 means no mark was found and ends the loop. Marks can be
    // stacked: "℗ (C) 2020 X" loses "℗" in the first pass and "(C)" in the second, leaving "2020
    // X".
    std::size_t cut = 0;
    if (text.starts_with(phonogram)) {
      cut = phonogram.size();
    } else if (text.starts_with(copyright_mark)) {
      cut = copyright_mark.size();
    } else if (text.size() >= 3) {
      std::string head = ascii_lower(text.substr(0, 3));
      if (head == "(p)" || head == "(c)") cut = 3;
    }
    if (cut == 0) return text;
    text = trim_owned(std::string_view(text).substr(cut));
  }
}

std::string cover_digest(const std::optional<CoverArt>& cover) {
  return cover ? sha256_hex(cover->data) : std::string();
}

// Overloads by the kind of field, for the walks of for_each_tag_field.
bool same_field(const std::string& a, const std::string& b) { return trim_owned(a) == trim_owned(b); }
bool same_field(std::uint32_t a, std::uint32_t b) { return a == b; }
bool same_field(bool a, bool b) { return a == b; }
bool same_field(const std::optional<CoverArt>& a, const std::optional<CoverArt>& b) {
  // An absent cover and a present one with no bytes differ, though both digest to "".
  return a.has_value() == b.has_value() && cover_digest(a) == cover_digest(b);
}

void print_field(std::ostream& o, const std::string& v) { o << '"' << v << '"'; }
void print_field(std::ostream& o, std::uint32_t v) { o << v; }
void print_field(std::ostream& o, bool v) { o << (v ? "true" : "false"); }
void print_field(std::ostream& o, const std::optional<CoverArt>& v) {
  if (!v) {
    o << "none";
    return;
  }
  // Sixteen hex digits are the first 8 bytes of the digest, for display only; same_field compares
  // the whole digest.
  o << '"' << v->mime << "\" " << v->data.size() << " bytes sha256 " << cover_digest(v).substr(0, 16);
}

}  // namespace

TagSet normalize_tags(const TagSet& in) {
  TagSet out;
  for_each_tag_field(in, out, [](const char*, const auto& from, auto& to) {
    // `from` is a reference to const, so without the decay this test would fail for each text and
    // leave it untrimmed.
    if constexpr (std::is_same_v<std::decay_t<decltype(from)>, std::string>) {
      to = trim_owned(from);
    } else {
      to = from;
    }
  });
  // Runs after the trimming above because marks are looked for only at the very start: " © 2020"
  // with its space would keep its mark.
  out.copyright = strip_copyright_marks(std::move(out.copyright));
  // same_field tells an empty cover from an absent one, so leaving it here would report "cover" as
  // changed.
  if (out.cover && out.cover->data.empty()) out.cover.reset();
  return out;
}

std::vector<std::string> changed_fields(const TagSet& a, const TagSet& b) {
  std::vector<std::string> keys;
  for_each_tag_field(a, b, [&](const char* key, const auto& x, const auto& y) {
    if (!same_field(x, y)) keys.emplace_back(key);
  });
  return keys;
}

void PrintTo(const TagSet& t, std::ostream* out) {
  const char* gap = "";
  for_each_tag_field(t, t, [&](const char* key, const auto& v, const auto&) {
    *out << gap << key << '=';
    print_field(*out, v);
    gap = " ";
  });
}

std::string stored_copyright(std::string_view copyright) {
  if (copyright.empty()) return {};
  std::string out(phonogram);
  out += ' ';
  out += copyright;
  return out;
}

std::string join_keys(const std::vector<std::string>& keys) { return join_with_commas(keys); }

}  // namespace zavrin
