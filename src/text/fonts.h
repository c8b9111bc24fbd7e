#pragma once
// The font collection: the embedded interface font first, then (once the "fonts"
// thread has looked them up) the system fonts that fontconfig offers as fallbacks.
// A collection is built on one thread and then used by one thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/scene.h"

namespace zavrin {

// The interface font compiled into the program.
extern const unsigned char embedded_font_data[];
extern const std::size_t embedded_font_size;

struct FontFace;  // one loaded face: FreeType face, HarfBuzz face, per-size fonts

class FontCollection {
 public:
  // The embedded font alone (start-up: no font enumeration on the UI thread).
  static std::unique_ptr<FontCollection> embedded_only();
  // The embedded font followed by the system fallback fonts (the "fonts" thread).
  static std::unique_ptr<FontCollection> with_system_fonts();

  ~FontCollection();
  FontCollection(const FontCollection&) = delete;
  FontCollection& operator=(const FontCollection&) = delete;

  // Whether the system fonts were looked up (fallback beyond the embedded font).
  bool has_system_fonts() const;
  // Number of fallback candidates known (loaded or not).
  std::size_t fallback_count() const;

  // The face to use for a character cluster: the first face of the stack that has
  // every code point (then the first that has the first one; else the primary
  // face). Loads a fallback face on first use.
  FontFace& face_for(const std::vector<char32_t>& cluster);
  FontFace& primary();

  struct Impl;

 private:
  FontCollection();
  std::unique_ptr<Impl> impl_;
};

}  // namespace zavrin
