#pragma once
// One loaded font face: its FreeType face, the HarfBuzz face made over it and one
// HarfBuzz font per size, plus its vertical metrics. Owned by a FontCollection.
#include <hb.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "render/scene.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_LibraryRec_* FT_Library;

namespace zavrin {

struct FaceMetrics {
  float ascent = 0;    // above the baseline, positive
  float descent = 0;   // below the baseline, positive
  float line_gap = 0;
};

struct FontFace {
  FontRef data;  // bytes, or the path of the font file
  uint32_t face_index = 0;
  FT_Face ft = nullptr;
  hb_face_t* hb_face = nullptr;
  unsigned units_per_em = 1000;
  std::unordered_map<uint32_t, hb_font_t*> fonts;  // by scale (size × 1024)

  FontFace() = default;
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
  ~FontFace();

  bool has(char32_t cp) const;
  // The HarfBuzz font at this size; positions come out in 1/1024 px.
  hb_font_t* font_at(float size);
  FaceMetrics metrics(float size);
};

inline constexpr double kHbScale = 1024.0;

// Loads face `index` of data; null when FreeType or HarfBuzz rejects it.
std::unique_ptr<FontFace> load_face(FT_Library lib, FontRef data,
                                    uint32_t index);

}  // namespace zavrin
