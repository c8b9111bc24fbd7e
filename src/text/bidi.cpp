/*
 * Byte offsets go in and come out, while ICU works on UTF-16 units in between. The constructor
 * analyses the paragraph once and builds tables for both directions, which logical_runs and
 * visual_runs use to translate. A null para_ means there is no analysis, and both then answer with
 * one run of level 0. Although visual_runs is const, each call that uses the analysis sets up
 * line_ anew, so such calls on one object must not overlap.
 */
#include "text/bidi.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "util/utf8.h"

namespace zavrin {

namespace {

// A character that can open a right-to-left run; without one every level is even.
bool opens_right_to_left(char32_t c) {
  switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_RIGHT_TO_LEFT_ISOLATE:
      return true;
    default:
      return false;
  }
}

}  // namespace

BidiParagraph::BidiParagraph(std::string_view para) : size_(para.size()) {
  bool any = false;
  for (std::size_t i = 0; i < para.size() && !any;) {
    std::size_t len = 1;
    any = opens_right_to_left(utf8::decode_at(para, i, &len));
    i += len;
  }
  if (!any) return;

  // ICU counts in UTF-16 units; keep the way back to byte offsets both ways.
  utf16_.reserve(para.size());
  byte_of_.reserve(para.size() + 1);
  unit_of_.assign(para.size() + 1, 0);
  for (std::size_t i = 0; i < para.size();) {
    std::size_t len = 1;
    const char32_t c = utf8::decode_at(para, i, &len);
    const auto unit = static_cast<std::int32_t>(utf16_.size());
    // Each byte of a character maps to its first unit, so an offset inside a character counts as
    // its start.
    for (std::size_t k = 0; k < len; ++k) unit_of_[i + k] = unit;
    if (c >= 0x10000) {
      utf16_.push_back(static_cast<char16_t>(U16_LEAD(c)));
      utf16_.push_back(static_cast<char16_t>(U16_TRAIL(c)));
      // Both halves of a surrogate pair point to the same byte. For a two-byte Hebrew letter and a
      // four-byte emoji, byte_of_ becomes 0, 2, 2, 6 and unit_of_ becomes 0, 0, 1, 1, 1, 1, 3.
      byte_of_.push_back(i);
      byte_of_.push_back(i);
    } else {
      utf16_.push_back(static_cast<char16_t>(c));
      byte_of_.push_back(i);
    }
    i += len;
  }
  // The entries for the end let a run or line that reaches the paragraph's end be translated like
  // any other.
  unit_of_[para.size()] = static_cast<std::int32_t>(utf16_.size());
  byte_of_.push_back(para.size());

  UErrorCode status = U_ZERO_ERROR;
  para_ = ubidi_open();
  line_ = ubidi_open();
  // ICU keeps a pointer to this text instead of a copy, so utf16_ must not change or move while
  // para_ is in use.
  if (para_ && line_)
    ubidi_setPara(para_, utf16_.data(), static_cast<int32_t>(utf16_.size()), UBIDI_DEFAULT_LTR, nullptr,
                  &status);
  if (!para_ || !line_ || U_FAILURE(status)) {
    // Without the analysis the text is still drawn, in logical order.
    if (line_) ubidi_close(line_);
    if (para_) ubidi_close(para_);
    line_ = para_ = nullptr;
  }
}

BidiParagraph::~BidiParagraph() {
  // The line object refers to the paragraph's data, so it is closed first.
  if (line_) ubidi_close(line_);
  if (para_) ubidi_close(para_);
}

std::vector<LevelRun> BidiParagraph::logical_runs() const {
  if (!para_) return {LevelRun{0, size_, 0}};
  std::vector<LevelRun> out;
  const auto n = static_cast<int32_t>(utf16_.size());
  for (int32_t pos = 0; pos < n;) {
    int32_t limit = n;
    UBiDiLevel level = 0;
    ubidi_getLogicalRun(para_, pos, &limit, &level);
    // Taking the rest as one run also keeps the promise that the runs cover the whole paragraph.
    if (limit <= pos) limit = n;  // never loop on a bad answer
    out.push_back(LevelRun{byte_of_[pos], byte_of_[limit], level});
    pos = limit;
  }
  return out;
}

std::vector<LevelRun> BidiParagraph::visual_runs(std::size_t from, std::size_t to) const {
  to = std::min(to, size_);
  // After the clamp an empty or reversed range ends here, so ICU is given only ranges with from
  // below to.
  if (from >= to) return {};
  if (!para_) return {LevelRun{from, to, 0}};
  const int32_t a = unit_of_[from], b = unit_of_[to];
  std::vector<LevelRun> out;
  UErrorCode status = U_ZERO_ERROR;
  ubidi_setLine(para_, a, b, line_, &status);
  const int32_t count = U_SUCCESS(status) ? ubidi_countRuns(line_, &status) : 0;
  if (U_SUCCESS(status) && count > 0) {
    for (int32_t i = 0; i < count; ++i) {
      int32_t start = 0, length = 0;
      ubidi_getVisualRun(line_, i, &start, &length);
      // A run has one level throughout, so its first unit speaks for all of it.
      const UBiDiLevel level = ubidi_getLevelAt(line_, start);
      // ICU counts start from the line's beginning, so a is added before the lookup: with a = 10,
      // start 2 and length 3 the run covers units 12 to 15, the last one excluded.
      out.push_back(LevelRun{byte_of_[a + start], byte_of_[a + start + length], level});
    }
    return out;
  }
  // ICU refuses a line that spans its own paragraph separators (U+001C..U+001E):
  // order the paragraph's runs within the line by their levels instead.
  std::vector<UBiDiLevel> levels;
  for (const LevelRun& r : logical_runs()) {
    // Runs are clipped to the line, and those wholly outside it are dropped; out and levels stay
    // in step, so one index serves both.
    const std::size_t s = std::max(r.begin, from), e = std::min(r.end, to);
    if (s >= e) continue;
    out.push_back(LevelRun{s, e, r.level});
    levels.push_back(r.level);
  }
  std::vector<int32_t> map(levels.size());
  // Each map entry names the logical run that stands at that place from the left: levels 0, 1, 1,
  // 0 give 0, 2, 1, 3.
  ubidi_reorderVisual(levels.data(), static_cast<int32_t>(levels.size()), map.data());
  std::vector<LevelRun> ordered;
  for (int32_t i : map) ordered.push_back(out[static_cast<std::size_t>(i)]);
  return ordered;
}

}  // namespace zavrin
