#include "text/shape.h"

#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "text/bidi.h"
#include "text/font_face.h"
#include "util/utf8.h"

namespace zavrin {

std::vector<char32_t> decode_utf8(std::string_view text) { return utf8::code_points(text); }

std::vector<std::size_t> code_point_offsets(std::string_view text) {
  std::vector<std::size_t> out;
  out.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); i = utf8::next_boundary(text, i)) out.push_back(i);
  out.push_back(text.size());
  return out;
}

namespace {

struct Item {
  FontFace* face = nullptr;
  uint32_t glyph = 0;
  float advance = 0;
  float x_offset = 0;
  float y_offset = 0;
  std::size_t cluster = 0;  // byte offset in the paragraph
};

struct Run {
  FontFace* face;
  std::size_t begin, end;
};

// A piece shaped as one: one font, one embedding level, one script.
struct Segment {
  FontFace* face;
  std::size_t begin, end;
  uint8_t level;
  hb_script_t script;  // HB_SCRIPT_INVALID: nothing but common characters
};

bool is_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

// Break iterators are costly to create; each thread keeps its own.
icu::BreakIterator* iterator(bool line) {
  thread_local std::unique_ptr<icu::BreakIterator> chars, lines;
  auto& slot = line ? lines : chars;
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(line ? icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status)
                    : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) slot.reset();
  }
  return slot.get();
}

// Boundaries (byte offsets, ascending, first 0, last size) of one kind of break.
std::vector<std::size_t> boundaries(std::string_view text, bool line) {
  std::vector<std::size_t> out;
  icu::BreakIterator* it = iterator(line);
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (it && U_SUCCESS(status)) {
    it->setText(ut, status);
    if (U_SUCCESS(status)) {
      for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next())
        out.push_back(static_cast<std::size_t>(b));
    }
  }
  if (ut) utext_close(ut);
  if (out.empty() || out.front() != 0) out.insert(out.begin(), 0);
  if (out.back() != text.size()) out.push_back(text.size());
  return out;
}

std::vector<Run> font_runs(FontCollection& fonts, std::string_view para) {
  std::vector<Run> runs;
  const auto bounds = boundaries(para, false);
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
    const std::size_t b0 = bounds[i], b1 = bounds[i + 1];
    if (b1 <= b0) continue;
    auto cps = decode_utf8(para.substr(b0, b1 - b0));
    FontFace* face = nullptr;
    // Spaces and marks the running font has stay in its run.
    const bool plain = std::all_of(cps.begin(), cps.end(), [](char32_t c) {
      return is_space(c) || u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR;
    });
    if (plain && !runs.empty() &&
        std::all_of(cps.begin(), cps.end(), [&](char32_t c) { return runs.back().face->has(c); }))
      face = runs.back().face;
    if (!face) face = &fonts.face_for(cps);
    if (!runs.empty() && runs.back().face == face && runs.back().end == b0)
      runs.back().end = b1;
    else
      runs.push_back({face, b0, b1});
  }
  return runs;
}

// Splits [begin, end) where the script changes; common and inherited characters
// (spaces, digits, punctuation, marks) go with the script before them, or with the
// first one at the start.
void split_by_script(std::string_view para, std::size_t begin, std::size_t end, FontFace* face,
                     uint8_t level, std::vector<Segment>& out) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  hb_script_t current = HB_SCRIPT_INVALID;
  std::size_t start = begin;
  for (std::size_t i = begin; i < end;) {
    std::size_t len = 1;
    const char32_t c = utf8::decode_at(para, i, &len);
    const hb_script_t script = hb_unicode_script(unicode, static_cast<hb_codepoint_t>(c));
    if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN) {
      if (current == HB_SCRIPT_INVALID) {
        current = script;
      } else if (script != current) {
        out.push_back({face, start, i, level, current});
        start = i;
        current = script;
      }
    }
    i += len;
  }
  out.push_back({face, start, end, level, current});
}

std::vector<Segment> segments(std::string_view para, const std::vector<Run>& runs,
                              const BidiParagraph& bidi) {
  std::vector<Segment> out;
  const std::vector<LevelRun> levels = bidi.logical_runs();
  std::size_t li = 0;
  for (const Run& run : runs) {
    for (std::size_t pos = run.begin; pos < run.end;) {
      while (li + 1 < levels.size() && levels[li].end <= pos) ++li;
      const std::size_t end = std::min(run.end, std::max(levels[li].end, pos + 1));
      split_by_script(para, pos, end, run.face, levels[li].level, out);
      pos = end;
    }
  }
  return out;
}

std::vector<Item> shape_runs(std::string_view para, const std::vector<Segment>& pieces,
                             const LayoutRequest& req, float size, float spacing) {
  std::vector<Item> items;
  hb_feature_t features[4];
  unsigned nfeat = 0;
  for (const char* tag : {"ss02", "ss05", "ss06", "tnum"}) {
    if (tag[0] == 't' && !req.tabular) continue;
    features[nfeat].tag = hb_tag_from_string(tag, 4);
    features[nfeat].value = 1;
    features[nfeat].start = HB_FEATURE_GLOBAL_START;
    features[nfeat].end = HB_FEATURE_GLOBAL_END;
    ++nfeat;
  }
  hb_buffer_t* buf = hb_buffer_create();
  for (const Segment& run : pieces) {
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, para.data(), static_cast<int>(para.size()),
                       static_cast<unsigned>(run.begin), static_cast<int>(run.end - run.begin));
    hb_buffer_set_direction(buf, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (run.script != HB_SCRIPT_INVALID) hb_buffer_set_script(buf, run.script);
    hb_buffer_guess_segment_properties(buf);  // the language; the script when all common
    hb_shape(run.face->font_at(size), buf, features, nfeat);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    for (unsigned g = 0; g < n; ++g) {
      Item it;
      it.face = run.face;
      it.glyph = info[g].codepoint;
      it.advance = static_cast<float>(pos[g].x_advance / kHbScale);
      it.x_offset = static_cast<float>(pos[g].x_offset / kHbScale);
      it.y_offset = static_cast<float>(pos[g].y_offset / kHbScale);
      it.cluster = info[g].cluster;
      // Letter spacing goes after every cluster.
      if (g + 1 == n || info[g + 1].cluster != info[g].cluster) it.advance += spacing;
      items.push_back(it);
    }
  }
  hb_buffer_destroy(buf);
  return items;
}

struct Metrics {
  float ascent = 0, descent = 0, gap = 0;
};

// One paragraph as shaped: its text, where it starts in the laid-out text, its
// bidirectional structure and its shaped items (each segment's glyphs in visual order).
struct Shaped {
  std::string_view text;
  std::size_t offset;
  const BidiParagraph& bidi;
  const std::vector<Item>& items;
  FontFace& fallback;
};

// The items of the line [from, to) from left to right, with each one's level: the
// line's runs in visual order, and within a run its clusters ascending (left to
// right) or descending (right to left); the glyphs of one cluster keep their
// shaped order.
void order_line(const Shaped& p, std::size_t from, std::size_t to, std::vector<std::size_t>& picked,
                std::vector<uint8_t>& levels) {
  const std::vector<Item>& items = p.items;
  if (p.bidi.left_to_right()) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].cluster >= from && items[i].cluster < to) picked.push_back(i);
    levels.assign(picked.size(), 0);
    return;
  }
  for (const LevelRun& run : p.bidi.visual_runs(from, to)) {
    const std::size_t first = picked.size();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].cluster >= run.begin && items[i].cluster < run.end) picked.push_back(i);
    const bool rtl = run.level & 1;
    std::stable_sort(picked.begin() + static_cast<std::ptrdiff_t>(first), picked.end(),
                     [&](std::size_t a, std::size_t b) {
                       return rtl ? items[a].cluster > items[b].cluster : items[a].cluster < items[b].cluster;
                     });
    levels.resize(picked.size(), run.level);
  }
}

// Emits the items whose cluster lies in the byte range [from, to) as one line, in
// visual order, with the line's clusters for caret mapping.
void emit_line(TextLayout& out, const Shaped& p, std::size_t from, std::size_t to, float width,
               const LayoutRequest& req, float size, float& top) {
  to = std::min(to, p.text.size());
  std::vector<std::size_t> picked;
  std::vector<uint8_t> levels;
  order_line(p, from, to, picked, levels);
  const std::vector<Item>& items = p.items;
  Metrics m;
  {
    bool any = false;
    FontFace* last = nullptr;
    auto take = [&](FontFace* f) {
      if (f == last) return;
      last = f;
      FaceMetrics fm = f->metrics(size);
      m.ascent = std::max(m.ascent, fm.ascent);
      m.descent = std::max(m.descent, fm.descent);
      m.gap = std::max(m.gap, fm.line_gap);
      any = true;
    };
    for (std::size_t i : picked) take(items[i].face);
    if (!any) take(&p.fallback);
  }
  LayoutLine line;
  line.top = top;
  if (req.line_height) {
    const float lh = std::isfinite(*req.line_height) ? std::max(*req.line_height, 0.0f) : 0.0f;
    line.baseline = top + (lh - (m.ascent + m.descent)) / 2 + m.ascent;
    line.bottom = top + lh;
  } else {
    line.baseline = top + m.gap / 2 + m.ascent;
    line.bottom = top + m.ascent + m.descent + m.gap;
  }
  float pen = 0;
  for (std::size_t k = 0; k < picked.size(); ++k) {
    const Item& it = items[picked[k]];
    if (line.runs.empty() || line.runs.back().font != it.face->data ||
        line.runs.back().face_index != it.face->face_index) {
      GlyphRun run;
      run.font = it.face->data;
      run.face_index = it.face->face_index;
      run.font_size = size;
      line.runs.push_back(std::move(run));
    }
    line.runs.back().glyphs.push_back({it.glyph, pen + it.x_offset, line.baseline - it.y_offset});
    const auto begin = static_cast<uint32_t>(p.offset + it.cluster);
    if (line.clusters.empty() || line.clusters.back().begin != begin)
      line.clusters.push_back(CaretCluster{begin, 0, pen, pen, levels[k]});
    pen += it.advance;
    line.clusters.back().x1 = pen;
    if (levels[k] & 1) out.right_to_left = true;
  }
  // A cluster ends where the next one in logical order begins.
  std::vector<uint32_t> starts;
  starts.reserve(line.clusters.size());
  for (const CaretCluster& c : line.clusters) starts.push_back(c.begin);
  std::sort(starts.begin(), starts.end());
  const auto line_end = static_cast<uint32_t>(p.offset + to);
  for (CaretCluster& c : line.clusters) {
    auto next = std::upper_bound(starts.begin(), starts.end(), c.begin);
    c.end = next == starts.end() ? std::max(line_end, c.begin) : *next;
  }
  line.width = width < 0 ? pen : width;
  out.width = std::max(out.width, line.width);
  top = line.bottom;
  out.height = top;
  out.lines.push_back(std::move(line));
}

void lay_paragraph(TextLayout& out, FontCollection& fonts, std::string_view para, std::size_t offset,
                   const LayoutRequest& req, float size, float spacing, float& top) {
  const BidiParagraph bidi(para);
  const auto runs = font_runs(fonts, para);
  const auto items = shape_runs(para, segments(para, runs, bidi), req, size, spacing);
  FontFace& fallback = runs.empty() ? fonts.primary() : *runs.front().face;
  const Shaped shaped{para, offset, bidi, items, fallback};
  if (!req.max_advance) {
    emit_line(out, shaped, 0, para.size(), -1, req, size, top);
    return;
  }
  const float max_adv = std::isfinite(*req.max_advance) ? *req.max_advance : 0.0f;

  // Advance of every byte range, whatever order the glyphs came out in.
  std::vector<double> prefix(para.size() + 1, 0.0);
  for (const Item& it : items)
    if (it.cluster < para.size()) prefix[it.cluster + 1] += it.advance;
  for (std::size_t i = 1; i < prefix.size(); ++i) prefix[i] += prefix[i - 1];

  // Width of [from, to) without its trailing white space.
  const auto cps_off = code_point_offsets(para);
  auto fit_width = [&](std::size_t from, std::size_t to) {
    std::size_t end = to;
    while (end > from) {
      auto it = std::lower_bound(cps_off.begin(), cps_off.end(), end) - 1;
      const std::size_t start = *it;
      auto cp = decode_utf8(para.substr(start, end - start));
      if (cp.empty() || !is_space(cp.front())) break;
      end = start;
    }
    return static_cast<float>(prefix[end] - prefix[from]);
  };

  const auto breaks = boundaries(para, true);
  std::size_t start = 0;
  std::size_t best = 0;  // furthest break that fits, 0 = none yet
  float best_width = 0;
  for (std::size_t bi = 1; bi < breaks.size(); ++bi) {
    const std::size_t b = breaks[bi];
    if (b <= start) continue;
    const float w = fit_width(start, b);
    if (w <= max_adv || best == 0) {
      best = b;
      best_width = w;
      if (w > max_adv) {
        // A single piece wider than the room stands alone on its line.
        emit_line(out, shaped, start, b, w, req, size, top);
        start = b;
        best = 0;
      }
      continue;
    }
    emit_line(out, shaped, start, best, best_width, req, size, top);
    start = best;
    best = 0;
    --bi;  // measure this break again from the new line start
  }
  if (start < para.size() || para.empty())
    emit_line(out, shaped, start, para.size(), fit_width(start, para.size()), req, size, top);
}

bool hard_break_at(std::string_view s, std::size_t i, std::size_t& len) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c == '\r') {
    len = (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
    return true;
  }
  if (c == '\n' || c == '\v' || c == '\f') {
    len = 1;
    return true;
  }
  if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) {
    len = 2;
    return true;
  }
  if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
    len = 3;
    return true;
  }
  return false;
}

}  // namespace

std::vector<std::size_t> grapheme_offsets(std::string_view text) { return boundaries(text, false); }

TextLayout build_layout(FontCollection& fonts, std::string_view text, const LayoutRequest& req) {
  TextLayout out;
  if (text.empty()) return out;
  // The shaping and break libraries count in 32-bit offsets; nothing shown is near
  // this, so a larger text is laid out up to a character boundary below it.
  constexpr std::size_t kMaxBytes = std::size_t{1} << 30;
  if (text.size() > kMaxBytes) {
    text = text.substr(0, utf8::floor_boundary(text, kMaxBytes));
  }
  const float size = std::isfinite(req.size) && req.size > 0 ? std::min(req.size, 100000.0f) : 0.0f;
  const float spacing = std::isfinite(req.letter_spacing) ? req.letter_spacing : 0.0f;
  float top = 0;
  std::size_t para_start = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 0;
    if (hard_break_at(text, i, len)) {
      lay_paragraph(out, fonts, text.substr(para_start, i - para_start), para_start, req, size, spacing, top);
      i += len;
      para_start = i;
    } else {
      ++i;
    }
  }
  lay_paragraph(out, fonts, text.substr(para_start), para_start, req, size, spacing, top);
  return out;
}

}  // namespace zavrin
