#pragma once
// The bidirectional structure of one paragraph (ICU's implementation of the Unicode
// bidirectional algorithm): which bytes run left to right and which right to left,
// and in which order the runs of a line stand from left to right. The paragraph's
// direction is that of its first strong character (left to right when it has none),
// as the desktop's text fields choose it.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

typedef struct UBiDi UBiDi;

namespace zavrin {

// A byte range of one embedding level (odd: right to left).
struct LevelRun {
  std::size_t begin = 0, end = 0;
  std::uint8_t level = 0;
  friend bool operator==(const LevelRun&, const LevelRun&) = default;
};

class BidiParagraph {
 public:
  // para: UTF-8 without hard line breaks; invalid bytes count as U+FFFD. A text
  // without any right-to-left character (the common case) needs no analysis.
  explicit BidiParagraph(std::string_view para);
  ~BidiParagraph();
  BidiParagraph(const BidiParagraph&) = delete;
  BidiParagraph& operator=(const BidiParagraph&) = delete;

  // Every level even: the visual order is the logical order.
  bool left_to_right() const { return para_ == nullptr; }
  // The level runs of the paragraph in logical order, covering all of it.
  std::vector<LevelRun> logical_runs() const;
  // The runs of the line [from, to) from left to right, with the line's own levels
  // (white space at the line's end takes the paragraph's level).
  std::vector<LevelRun> visual_runs(std::size_t from, std::size_t to) const;

 private:
  std::size_t size_ = 0;
  UBiDi* para_ = nullptr;
  UBiDi* line_ = nullptr;
  std::vector<char16_t> utf16_;
  std::vector<std::size_t> byte_of_;     // UTF-16 index → byte offset (one past the end too)
  std::vector<std::int32_t> unit_of_;    // byte offset → UTF-16 index (at character starts)
};

}  // namespace zavrin
