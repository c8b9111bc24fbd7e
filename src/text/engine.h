#pragma once
// The text engine: the interface font stack, the cache of single-line layouts,
// measuring and shortening texts, and the caches the view keeps between frames.
// UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "render/scene.h"
#include "text/fonts.h"
#include "text/layout.h"

namespace zavrin {

// Key of a cached layout: the size and spacing are quantised to hundredths, so
// every request within one hundredth gets the layout of the first such request.
struct LayoutKey {
  std::string text;
  uint32_t size_key = 0;
  int32_t spacing_key = 0;
  uint8_t tabular = 0;
  friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
};

uint32_t layout_size_key(float size);         // size × 100, truncated, saturating
int32_t layout_spacing_key(float spacing);    // spacing × 100, truncated, saturating

struct LayoutKeyHash {
  uint64_t k0 = 0, k1 = 0;  // drawn at random per map
  std::size_t operator()(const LayoutKey& key) const;
};

class LayoutCache {
 public:
  static constexpr std::size_t kCapacity = 401;
  LayoutCache();
  // The cached layout for key, or null.
  LayoutRef find(const LayoutKey& key) const;
  // Stores a layout; when the cache already holds kCapacity layouts it is emptied
  // first (keeping its table).
  void insert(LayoutKey key, LayoutRef layout);
  void clear();
  std::size_t size() const { return map_.size(); }

 private:
  std::unordered_map<LayoutKey, LayoutRef, LayoutKeyHash> map_;
};

struct TextEngine {
  std::unique_ptr<FontCollection> fonts;
  LayoutCache cache;
  // Results of ellipsize/truncate_text, so shortening a text measures its trial
  // prefixes once, not every frame, and never floods the layout cache.
  std::unordered_map<std::string, std::string> shortened;
};

// The engine with the embedded font only and empty caches.
TextEngine init_text_engine();

// FontsReady: swap in the collection with the system fonts and forget every
// layout made with the old one.
void install_fonts(TextEngine& engine, std::unique_ptr<FontCollection> fonts);

// Body of the "fonts" thread: builds the collection with the system fonts and
// hands it to deliver; deliver returns false when the event loop has ended, and
// the collection is then released here.
using FontsDelivery = std::function<bool(std::unique_ptr<FontCollection>)>;
void font_thread(FontsDelivery deliver);
// Starts font_thread on a thread named "fonts"; false when it could not start.
bool start_font_thread(FontsDelivery deliver);

// The cached single-line layout (only hard line breaks start new lines).
LayoutRef text_layout(TextEngine& engine, std::string_view text, float size, float letter_spacing,
                      bool tabular);
// The width of a text, measured without entering the cache.
double measure_text(TextEngine& engine, std::string_view text, float size, float letter_spacing,
                    bool tabular);
// H: the bottom of the first line of "Ag" at size (the line height used to centre
// texts in bands), and the y to hand draw_text to centre a text in a band.
double ag_line_height(TextEngine& engine, float size);
double band_text_y(TextEngine& engine, double band_top, double band_height, float size);

// Draws a single-line text with y the top of a line of "Ag" at that size, so all
// texts of one size drawn at one y share a baseline whatever font they fall back to.
LayoutRef draw_text(TextEngine& engine, Scene& scene, std::string_view text, double x, double y,
                    float size, float letter_spacing, bool tabular, const Color& color);

// Paragraphs broken at width (ICU line breaks); not cached.
double wrapped_text_height(TextEngine& engine, std::string_view text, double width, float size,
                           float line_height);
void draw_wrapped_text(TextEngine& engine, Scene& scene, std::string_view text, double x, double y,
                       double width, float size, float line_height, const Color& color);

// Shortens text to max_width with "…" at its logical end (trailing white space
// dropped before the ellipsis). Returns the text itself when it fits. The cut falls
// between grapheme clusters, not merely between code points, so a letter never
// loses its accent and a flag or an emoji sequence is never split in two.
std::string ellipsize(TextEngine& engine, std::string_view text, float size, float letter_spacing,
                      double max_width);
// ellipsize, or with tabular figures the same but keeping trailing white space.
std::string truncate_text(TextEngine& engine, std::string_view text, float size,
                          float letter_spacing, bool tabular, double max_width);

// The outline stroke width every glyph run carries.
double text_outline_width();

}  // namespace zavrin
