// FreeType faces wrapped as Cairo font faces, one per (font id, face index).
#include "render/font_faces.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <utility>

namespace zavrin {

namespace {

struct FaceKeep {
  FT_Face face = nullptr;
  FontRef font;  // keeps the bytes alive as long as the FreeType face reads them
};

void release_face(void* data) {
  auto* keep = static_cast<FaceKeep*>(data);
  FT_Done_Face(keep->face);
  delete keep;
}

const cairo_user_data_key_t face_key{};

class FaceCache {
 public:
  ~FaceCache() {
    for (auto& [key, face] : faces_) cairo_font_face_destroy(face);
    faces_.clear();
    // FT_Done_FreeType would free faces Cairo may still hold through scaled fonts
    // that outlive this thread's cache; the library is left to the process end.
  }

  cairo_font_face_t* get(const FontRef& font, std::uint32_t index) {
    if (!font) return nullptr;
    const auto key = std::make_pair(font->id, index);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second;
    if (!library_ && FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return nullptr;
    }
    // Old fonts (replaced collections) are dropped wholesale once many have been seen.
    if (faces_.size() >= 64) {
      for (auto& [k, f] : faces_) cairo_font_face_destroy(f);
      faces_.clear();
    }
    FT_Face face = nullptr;
    FT_Error e = 0;
    if (!font->bytes.empty()) {
      e = FT_New_Memory_Face(library_, font->bytes.data(), static_cast<FT_Long>(font->bytes.size()),
                             static_cast<FT_Long>(index), &face);
    } else if (!font->path.empty()) {
      e = FT_New_Face(library_, font->path.c_str(), static_cast<FT_Long>(index), &face);
    } else {
      e = 1;
    }
    if (e != 0 || face == nullptr) {
      faces_[key] = nullptr;
      return nullptr;
    }
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
    auto* keep = new FaceKeep{face, font};
    if (cairo_font_face_set_user_data(cf, &face_key, keep, release_face) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(cf);
      FT_Done_Face(face);
      delete keep;
      faces_[key] = nullptr;
      return nullptr;
    }
    faces_[key] = cf;
    return cf;
  }

 private:
  FT_Library library_ = nullptr;
  std::map<std::pair<std::uint64_t, std::uint32_t>, cairo_font_face_t*> faces_;
};

}  // namespace

cairo_font_face_t* font_face_for(const FontRef& font, std::uint32_t face_index) {
  thread_local FaceCache cache;
  return cache.get(font, face_index);
}

}  // namespace zavrin
