#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <unicode/uchar.h>

#include "text/engine.h"
#include "text/shape.h"

namespace zavrin {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

std::string memo_key(std::string_view text, float size, float spacing, bool tabular,
                     double max_width) {
  std::string key(text);
  key.push_back('\0');
  const uint32_t s = layout_size_key(size);
  const int32_t p = layout_spacing_key(spacing);
  key.append(reinterpret_cast<const char*>(&s), sizeof s);
  key.append(reinterpret_cast<const char*>(&p), sizeof p);
  key.push_back(tabular ? 1 : 0);
  key.append(reinterpret_cast<const char*>(&max_width), sizeof max_width);
  return key;
}

bool all_white_space(std::string_view piece) {
  const auto cps = decode_utf8(piece);
  return !cps.empty() && std::all_of(cps.begin(), cps.end(), [](char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
  });
}

// The candidate of the first k grapheme clusters: trailing white space dropped
// unless kept, then the ellipsis. The ellipsis goes at the logical end; the line's
// bidirectional order then puts it after the last kept character in reading order.
std::string candidate(std::string_view text, const std::vector<std::size_t>& offsets, std::size_t k,
                      bool keep_trailing_space) {
  std::size_t k_end = k;
  if (!keep_trailing_space) {
    while (k_end > 0 && all_white_space(text.substr(offsets[k_end - 1], offsets[k_end] - offsets[k_end - 1])))
      --k_end;
  }
  std::string out(text.substr(0, offsets[k_end]));
  out.append(kEllipsis);
  return out;
}

// Shortens text by grapheme clusters until it fits, so no letter loses its marks
// and no flag or emoji sequence is split. Candidates are measured without entering
// the layout cache, and the answer is remembered, so a long text that is shortened
// every frame costs its trial measurements once.
std::string shorten(TextEngine& engine, std::string_view text, float size, float spacing,
                    bool tabular, bool keep_trailing_space, double max_width) {
  if (max_width >= text_layout(engine, text, size, spacing, tabular)->width) return std::string(text);

  std::string key = memo_key(text, size, spacing, tabular, max_width);
  if (auto it = engine.shortened.find(key); it != engine.shortened.end()) return it->second;

  const auto offsets = grapheme_offsets(text);
  const std::size_t n = offsets.size() - 1;
  auto width_of = [&](std::size_t k) {
    return measure_text(engine, candidate(text, offsets, k, keep_trailing_space), size, spacing,
                        tabular);
  };
  std::string result(kEllipsis);
  if (n > 0 && max_width >= 0) {
    // Candidate widths grow with k up to kerning; the binary search skips the
    // candidates that are clearly too wide, then the scan runs from the longest
    // remaining one down, as a plain scan from the end would.
    const double slack = 2.0 * std::max(1.0f, std::isfinite(size) ? std::abs(size) : 1.0f);
    std::size_t lo = 0, hi = n;  // first k in [lo, hi) whose width exceeds max + slack
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (width_of(mid) > max_width + slack)
        hi = mid;
      else
        lo = mid + 1;
    }
    std::size_t k = std::min(lo, n);  // candidates from k - 1 downward
    while (k > 0) {
      --k;
      if (max_width >= width_of(k)) {
        result = candidate(text, offsets, k, keep_trailing_space);
        break;
      }
    }
  }
  if (engine.shortened.size() >= LayoutCache::kCapacity) engine.shortened.clear();
  engine.shortened.emplace(std::move(key), result);
  return result;
}

}  // namespace

std::string ellipsize(TextEngine& engine, std::string_view text, float size, float letter_spacing,
                      double max_width) {
  return shorten(engine, text, size, letter_spacing, false, false, max_width);
}

std::string truncate_text(TextEngine& engine, std::string_view text, float size,
                          float letter_spacing, bool tabular, double max_width) {
  if (!tabular) return ellipsize(engine, text, size, letter_spacing, max_width);
  return shorten(engine, text, size, letter_spacing, true, true, max_width);
}

}  // namespace zavrin
