/*
 * Builds the stack of fonts that text falls back through and picks a face for each character
 * cluster. The embedded font is loaded at once, while fontconfig's fonts are first kept only as
 * candidates: a path, a face index and a character set. face_for searches the stack through
 * covering, which opens a candidate's file only when its character set promises the text, and
 * remembers the choice for single code points. Lookups therefore change the collection.
 */
#include "text/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <string>
#include <unordered_map>

#include "diag/fatal.h"
#include "diag/note.h"
#include "text/font_face.h"

namespace zavrin {

namespace {

// The families after the embedded one, looked up by exact name where installed.
const char* const kStackFamilies[] = {"Helvetica Neue", "Hiragino Sans", "Segoe UI Symbol"};

std::vector<unsigned char> embedded_copy() {
  return std::vector<unsigned char>(embedded_font_data, embedded_font_data + embedded_font_size);
}

}  // namespace

struct FontCollection::Impl {
  FT_Library lib = nullptr;
  // Held by pointer so that a FontFace keeps its address when the vector grows; candidates and
  // single_choice point to these faces without owning them.
  std::vector<std::unique_ptr<FontFace>> faces;  // [0] is the embedded font

  struct Candidate {
    std::string file;
    uint32_t index = 0;
    // A reference of this candidate's own, released in ~Impl.
    FcCharSet* charset = nullptr;
    FontFace* loaded = nullptr;
    bool failed = false;
  };
  std::vector<Candidate> candidates;  // in fallback order
  bool system = false;
  std::unordered_map<char32_t, FontFace*> single_choice;

  ~Impl() {
    for (auto& c : candidates)
      if (c.charset) FcCharSetDestroy(c.charset);
    // Faces must be closed before the library: FT_Done_FreeType discards the faces still open, and
    // their destructors would then release them a second time. Left to the member's own
    // destruction, this would come too late.
    faces.clear();
    if (lib) FT_Done_FreeType(lib);
  }

  FontFace* load(Candidate& c) {
    if (c.loaded) return c.loaded;
    if (c.failed) return nullptr;
    // One face per (file, face index): several faces of a collection file are
    // distinct fonts, so both parts identify it.
    for (auto& other : candidates)
      if (&other != &c && other.loaded && other.file == c.file && other.index == c.index)
        return c.loaded = other.loaded;
    auto face = load_face(lib, make_font_file(c.file), c.index);
    if (!face) {
      // Remembered so that a bad file is tried and reported once, not for each character that
      // might need it.
      c.failed = true;
      note("fonts: cannot load " + c.file);
      return nullptr;
    }
    faces.push_back(std::move(face));
    return c.loaded = faces.back().get();
  }

  // Returns the first face in stack order that has the first count code points, or null. face_for
  // passes a count of 1 to settle for the cluster's first character.
  FontFace* covering(const std::vector<char32_t>& cps, std::size_t count) {
    FontFace& first = *faces.front();
    auto has_all = [&](auto&& has) {
      for (std::size_t i = 0; i < count; ++i)
        if (!has(cps[i])) return false;
      return true;
    };
    if (has_all([&](char32_t cp) { return first.has(cp); })) return &first;
    for (auto& c : candidates) {
      if (!c.charset || c.failed) continue;
      if (!has_all([&](char32_t cp) { return FcCharSetHasChar(c.charset, cp) == FcTrue; }))
        continue;
      FontFace* face = load(c);
      // The character set only decided whether opening the file was worthwhile; the loaded face's
      // own character map has the last word, and on a mismatch the search goes on.
      if (face && has_all([&](char32_t cp) { return face->has(cp); })) return face;
    }
    return nullptr;
  }
};

FontCollection::FontCollection() : impl_(std::make_unique<Impl>()) {}
FontCollection::~FontCollection() = default;

// Works on impl; c is merely passed through to be returned. with_system_fonts keeps its own
// pointer, so it passes null and ignores the result.
static std::unique_ptr<FontCollection> with_embedded(std::unique_ptr<FontCollection> c,
                                                     FontCollection::Impl& impl) {
  // A null library makes load_face return null, so this failure ends in the fatal call below.
  if (FT_Init_FreeType(&impl.lib) != 0) impl.lib = nullptr;
  auto face = load_face(impl.lib, make_font_data(embedded_copy()), 0);
  // The embedded font is a build input; a program without it cannot draw text (on
  // the "fonts" thread only that thread ends: the UI keeps the collection it has).
  if (!face) fatal("the embedded font cannot be loaded");
  impl.faces.push_back(std::move(face));
  return c;
}

std::unique_ptr<FontCollection> FontCollection::embedded_only() {
  std::unique_ptr<FontCollection> c(new FontCollection());
  // The Impl lives on the heap, so this reference stays valid when c is moved.
  Impl& impl = *c->impl_;
  return with_embedded(std::move(c), impl);
}

std::unique_ptr<FontCollection> FontCollection::with_system_fonts() {
  std::unique_ptr<FontCollection> c(new FontCollection());
  Impl& impl = *c->impl_;
  with_embedded(nullptr, impl);
  impl.system = true;

  // A configuration of its own, not fontconfig's shared current one, so it is destroyed at the
  // end.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) {
    note("fonts: fontconfig is not available; using the embedded font only");
    return c;
  }
  // Appends a font unless the same file and index are already listed. The first place stands: a
  // stack family that turns up again among the sans-serif fallbacks keeps its earlier rank.
  auto add = [&](FcPattern* font) {
    FcChar8* file = nullptr;
    int index = 0;
    FcCharSet* charset = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    if (index < 0) return;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !charset) return;
    std::string path(reinterpret_cast<const char*>(file));
    for (auto& have : impl.candidates)
      if (have.file == path && have.index == static_cast<uint32_t>(index)) return;
    Impl::Candidate cand;
    cand.file = std::move(path);
    cand.index = static_cast<uint32_t>(index);
    // The file name and character set belong to the pattern, which goes with its font set; the
    // copied path and this added reference outlive it.
    cand.charset = FcCharSetCopy(charset);
    impl.candidates.push_back(std::move(cand));
  };

  // The rest of the interface stack, where such families are installed.
  for (const char* family : kStackFamilies) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_CHARSET, FC_STYLE, nullptr);
    // Listing makes no substitutions, so a family that is not installed yields nothing rather than
    // a lookalike.
    FcFontSet* set = FcFontList(config, pat, os);
    if (set) {
      for (int i = 0; i < set->nfont; ++i) add(set->fonts[i]);
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
  }

  // Fallbacks: fontconfig's order for a regular sans-serif face.
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddInteger(pat, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
  // FcFontSort expects a pattern that has been through both substitutions.
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  // FcTrue drops fonts that add no characters to those sorted before them, which keeps the
  // candidate list short.
  FcFontSet* sorted = FcFontSort(config, pat, FcTrue, nullptr, &result);
  if (sorted) {
    for (int i = 0; i < sorted->nfont; ++i) add(sorted->fonts[i]);
    FcFontSetDestroy(sorted);
  }
  FcPatternDestroy(pat);
  FcConfigDestroy(config);
  return c;
}

bool FontCollection::has_system_fonts() const { return impl_->system; }
std::size_t FontCollection::fallback_count() const { return impl_->candidates.size(); }
// The front face exists in a finished collection, since with_embedded does not return without one.
FontFace& FontCollection::primary() { return *impl_->faces.front(); }

FontFace& FontCollection::face_for(const std::vector<char32_t>& cluster) {
  Impl& impl = *impl_;
  if (cluster.empty()) return primary();
  if (cluster.size() == 1) {
    auto it = impl.single_choice.find(cluster[0]);
    if (it != impl.single_choice.end()) return *it->second;
  }
  FontFace* face = impl.covering(cluster, cluster.size());
  // For "e" with a combining accent that no face covers whole, this takes the first face with "e".
  // A single code point skips it, as the search would be the same.
  if (!face && cluster.size() > 1) face = impl.covering(cluster, 1);
  if (!face) face = &primary();
  // The primary face is stored too when nothing covers the character, so a vain search is not
  // repeated. Once the table is full, known characters are still found and new ones are searched
  // each time.
  if (cluster.size() == 1 && impl.single_choice.size() < 65536) impl.single_choice[cluster[0]] = face;
  return *face;
}

}  // namespace zavrin
