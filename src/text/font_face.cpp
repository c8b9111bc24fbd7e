/*
 * Opens a font face with FreeType, from memory or from a file, and wraps it for HarfBuzz, which
 * shapes with it and supplies its vertical metrics. load_face fills in a FontFace; font_at then
 * makes sized fonts from it on demand, and metrics draws on the same table. The FontFace holds
 * these handles and releases them together.
 */
#include "text/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb-ot.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace zavrin {

FontFace::~FontFace() {
  for (auto& [scale, font] : fonts) hb_font_destroy(font);
  if (hb_face) hb_face_destroy(hb_face);
  // The HarfBuzz face took its own reference to ft, so this gives up only the one from load_face.
  // The FT_Library must still exist here.
  if (ft) FT_Done_Face(ft);
}

bool FontFace::has(char32_t cp) const { return ft && FT_Get_Char_Index(ft, cp) != 0; }

// Size 12.5 gives 12800. Zero, negative and non-finite sizes give 0, and the cap keeps the result
// within int32_t.
static int32_t scale_of(float size) {
  double s = std::isfinite(size) ? static_cast<double>(size) * kHbScale : 0.0;
  if (!(s > 0)) return 0;
  if (s > 1e9) return 1000000000;
  return static_cast<int32_t>(std::lround(s));
}

hb_font_t* FontFace::font_at(float size) {
  const int32_t scale = scale_of(size);
  auto it = fonts.find(static_cast<uint32_t>(scale));
  if (it != fonts.end()) return it->second;
  // Sizes come from the view's few constants and animations; keep the table small.
  if (fonts.size() >= 64) {
    // Font pointers handed out earlier may dangle after this, so a caller uses one at once and
    // does not keep it across later font_at or metrics calls.
    for (auto& [s, f] : fonts) hb_font_destroy(f);
    fonts.clear();
  }
  hb_font_t* font = hb_font_create(hb_face);
  hb_font_set_scale(font, scale, scale);
  fonts.emplace(static_cast<uint32_t>(scale), font);
  return font;
}

FaceMetrics FontFace::metrics(float size) {
  hb_font_t* font = font_at(size);
  hb_position_t asc = 0, desc = 0, gap = 0;
  hb_ot_metrics_get_position_with_fallback(font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &asc);
  hb_ot_metrics_get_position_with_fallback(font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &desc);
  hb_ot_metrics_get_position_with_fallback(font, HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP, &gap);
  FaceMetrics m;
  m.ascent = static_cast<float>(asc / kHbScale);
  // The descender is normally negative, below the baseline: -3072 becomes 3.0.
  m.descent = static_cast<float>(std::abs(desc) / kHbScale);
  m.line_gap = static_cast<float>(std::max(gap, 0) / kHbScale);
  return m;
}

std::unique_ptr<FontFace> load_face(FT_Library lib, FontRef data,
                                    uint32_t index) {
  if (!lib || !data || (data->bytes.empty() && data->path.empty()) ||
      data->bytes.size() > static_cast<std::size_t>(std::numeric_limits<FT_Long>::max()) ||
      index > static_cast<uint32_t>(std::numeric_limits<FT_Long>::max()))
    return nullptr;
  auto face = std::make_unique<FontFace>();
  FT_Face ft = nullptr;
  const FT_Error failed =
      data->bytes.empty()
          ? FT_New_Face(lib, data->path.c_str(), static_cast<FT_Long>(index), &ft)
          : FT_New_Memory_Face(lib, data->bytes.data(), static_cast<FT_Long>(data->bytes.size()),
                               static_cast<FT_Long>(index), &ft);
  if (failed != 0) return nullptr;
  // FreeType reads a memory font in place without copying it, so the face must hold the data for
  // as long as ft is open.
  face->data = std::move(data);
  face->face_index = index;
  // From here the FontFace owns ft, and the early return below closes it through the destructor.
  face->ft = ft;
  face->units_per_em = ft->units_per_EM ? ft->units_per_EM : 1000;
  face->hb_face = hb_ft_face_create_referenced(ft);
  if (!face->hb_face) return nullptr;
  return face;
}

}  // namespace zavrin
