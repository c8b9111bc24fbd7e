#include "text/caret.h"

#include <algorithm>
#include <cmath>

#include "util/utf8.h"

namespace zavrin {

namespace {

// The clusters of every line in logical order.
std::vector<const CaretCluster*> logical_clusters(const TextLayout& layout) {
  std::vector<const CaretCluster*> out;
  for (const LayoutLine& line : layout.lines)
    for (const CaretCluster& c : line.clusters) out.push_back(&c);
  std::sort(out.begin(), out.end(), [](const CaretCluster* a, const CaretCluster* b) { return a->begin < b->begin; });
  return out;
}

// The x of byte b within cluster c (begin <= b <= end): its leading edge at its
// start, its trailing edge at its end, and inside a cluster of several characters
// (a ligature) a share by characters.
double x_within(const CaretCluster& c, std::string_view text, std::size_t b) {
  double share = 0;
  if (b >= c.end) {
    share = 1;
  } else if (b > c.begin && c.end <= text.size()) {
    const std::size_t all = utf8::scalar_count(text.substr(c.begin, c.end - c.begin));
    const std::size_t before = utf8::scalar_count(text.substr(c.begin, b - c.begin));
    share = all > 0 ? static_cast<double>(before) / static_cast<double>(all) : 0.0;
  }
  const double width = static_cast<double>(c.x1) - static_cast<double>(c.x0);
  return (c.level & 1) ? c.x1 - share * width : c.x0 + share * width;
}

double mapped_caret_x(const std::vector<const CaretCluster*>& clusters, std::string_view text, std::size_t b) {
  if (clusters.empty()) return 0;
  // The first cluster that begins after b; the one before it begins at b or holds it.
  const auto after = std::upper_bound(clusters.begin(), clusters.end(), b,
                                      [](std::size_t v, const CaretCluster* c) { return v < c->begin; });
  if (after == clusters.begin()) return x_within(*clusters.front(), text, clusters.front()->begin);
  const CaretCluster& at = **(after - 1);
  if (at.begin < b) return x_within(at, text, std::min<std::size_t>(b, at.end));  // inside, or past the end
  // `at` begins at b: the caret goes with the lower level of the two neighbours.
  if (after - 1 != clusters.begin()) {
    const CaretCluster& prev = **(after - 2);
    if (prev.end == b && prev.level <= at.level) return x_within(prev, text, b);
  }
  return x_within(at, text, b);
}

double prefix_width(TextEngine& engine, std::string_view text, std::size_t offset, float size, float spacing,
                    bool tabular) {
  return text_layout(engine, text.substr(0, offset), size, spacing, tabular)->width;
}

}  // namespace

double caret_x(TextEngine& engine, std::string_view text, std::size_t offset, float size,
               float letter_spacing, bool tabular) {
  offset = std::min(offset, text.size());
  LayoutRef layout = text_layout(engine, text, size, letter_spacing, tabular);
  if (!layout->right_to_left) return prefix_width(engine, text, offset, size, letter_spacing, tabular);
  return mapped_caret_x(logical_clusters(*layout), text, offset);
}

std::size_t offset_at_x(TextEngine& engine, std::string_view text, double text_x, double x, float size,
                        float letter_spacing, bool tabular) {
  LayoutRef layout = text_layout(engine, text, size, letter_spacing, tabular);
  const std::vector<const CaretCluster*> clusters =
      layout->right_to_left ? logical_clusters(*layout) : std::vector<const CaretCluster*>{};
  auto position = [&](std::size_t b) {
    if (layout->right_to_left) return mapped_caret_x(clusters, text, b);
    // Measured without entering the cache: a press measures every prefix once.
    return b == 0 ? 0.0 : measure_text(engine, text.substr(0, b), size, letter_spacing, tabular);
  };
  std::size_t best = 0;
  double best_d = INFINITY;
  for (std::size_t b = 0;; b = utf8::next_boundary(text, b)) {
    const double d = std::fabs(text_x + position(b) - x);
    if (d < best_d) {
      best_d = d;
      best = b;
    }
    if (b >= text.size()) break;
  }
  return best;
}

std::vector<CaretSpan> selection_spans(TextEngine& engine, std::string_view text, std::size_t from,
                                       std::size_t to, float size, float letter_spacing, bool tabular) {
  from = std::min(from, text.size());
  to = std::min(to, text.size());
  if (from > to) std::swap(from, to);
  if (from == to) return {};
  LayoutRef layout = text_layout(engine, text, size, letter_spacing, tabular);
  if (!layout->right_to_left)
    return {CaretSpan{prefix_width(engine, text, from, size, letter_spacing, tabular),
                      prefix_width(engine, text, to, size, letter_spacing, tabular)}};
  std::vector<CaretSpan> out;
  for (const LayoutLine& line : layout->lines) {
    for (const CaretCluster& c : line.clusters) {
      const std::size_t lo = std::max<std::size_t>(from, c.begin), hi = std::min<std::size_t>(to, c.end);
      if (lo >= hi) continue;
      double a = x_within(c, text, lo), b = x_within(c, text, hi);
      if (a > b) std::swap(a, b);
      if (!out.empty() && std::fabs(out.back().x1 - a) < 1e-6)
        out.back().x1 = std::max(out.back().x1, b);
      else
        out.push_back(CaretSpan{a, b});
    }
  }
  return out;
}

}  // namespace zavrin
