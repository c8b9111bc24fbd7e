/*
 * Serves single-line layouts from a cache and manages the font collection they are built from.
 * text_layout looks a key up, builds on a miss and stores the result; measure_text reads the same
 * cache but discards what it had to build. A second thread builds the collection with the system
 * fonts and delivers it, and install_fonts then swaps it in and drops what was derived from the
 * old one.
 */
#include "text/engine.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "platform/thread.h"
#include "text/shape.h"

namespace zavrin {

uint32_t layout_size_key(float size) {
  const float p = size * 100.0f;
  if (!(p > 0)) return 0;  // negative, zero or NaN
  if (p >= 4294967296.0f) return std::numeric_limits<uint32_t>::max();
  // Converting a float outside the integer's range is undefined, hence the tests above. Sizes
  // 13.25 and 13.254 both give 1325.
  return static_cast<uint32_t>(p);
}

int32_t layout_spacing_key(float spacing) {
  const float p = spacing * 100.0f;
  if (std::isnan(p)) return 0;
  if (p >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (p <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  // Truncates toward zero, so -0.005 and 0.005 share key 0 with no spacing at all.
  return static_cast<int32_t>(p);
}

namespace {

// Each step can be reversed, so two different inputs never give the same output; collisions arise
// only where the caller combines words.
uint64_t mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

}  // namespace

std::size_t LayoutKeyHash::operator()(const LayoutKey& key) const {
  // The length goes into the start value because the tail below is padded with zeros: without it
  // "a" and "a" followed by a zero byte would hash alike.
  uint64_t h = k0 ^ (key.text.size() * 0x9e3779b97f4a7c15ULL);
  const char* p = key.text.data();
  std::size_t n = key.text.size();
  while (n >= 8) {
    uint64_t w = 0;
    std::memcpy(&w, p, 8);
    h = mix(h ^ w ^ k1);
    p += 8;
    n -= 8;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, p, n);
  h = mix(h ^ tail ^ k1);
  // The spacing is made unsigned first; a negative value would otherwise be sign-extended over the
  // size in the upper half.
  h = mix(h ^ (uint64_t{key.size_key} << 32 | static_cast<uint32_t>(key.spacing_key)));
  return static_cast<std::size_t>(mix(h ^ key.tabular ^ k0));
}

static LayoutKeyHash fresh_hasher() {
  std::random_device rd;
  LayoutKeyHash h;
  h.k0 = (uint64_t{rd()} << 32) ^ rd();
  h.k1 = (uint64_t{rd()} << 32) ^ rd();
  return h;
}

LayoutCache::LayoutCache() : map_(16, fresh_hasher()) {}

LayoutRef LayoutCache::find(const LayoutKey& key) const {
  if (map_.empty()) return nullptr;
  auto it = map_.find(key);
  return it == map_.end() ? nullptr : it->second;
}

void LayoutCache::insert(LayoutKey key, LayoutRef layout) {
  // Tested before the key is looked up, so a full cache is emptied even when the key is already in
  // it.
  if (map_.size() >= kCapacity) map_.clear();  // keeps the bucket table
  map_.insert_or_assign(std::move(key), std::move(layout));
}

void LayoutCache::clear() { map_.clear(); }

TextEngine init_text_engine() {
  TextEngine engine;
  engine.fonts = FontCollection::embedded_only();
  return engine;
}

void install_fonts(TextEngine& engine, std::unique_ptr<FontCollection> fonts) {
  // A null collection leaves the current fonts and caches in place.
  if (!fonts) return;
  engine.fonts = std::move(fonts);
  engine.cache.clear();
  // Shortened texts were cut by widths measured with the old fonts, so they go together with the
  // layouts.
  engine.shortened.clear();
}

void font_thread(FontsDelivery deliver) {
  auto fonts = FontCollection::with_system_fonts();
  // On a failed delivery the collection was handed over by value and is released
  // with the call; nothing else to do.
  if (deliver) deliver(std::move(fonts));
}

bool start_font_thread(FontsDelivery deliver) {
  // The lambda is mutable so that the captured function can be moved out; in a const one std::move
  // would copy it.
  return start_named_thread("fonts", [d = std::move(deliver)]() mutable { font_thread(std::move(d)); });
}

static LayoutKey key_of(std::string_view text, float size, float spacing, bool tabular) {
  return LayoutKey{std::string(text), layout_size_key(size), layout_spacing_key(spacing),
                   static_cast<uint8_t>(tabular ? 1 : 0)};
}

static LayoutRef build(TextEngine& engine, std::string_view text, float size, float spacing,
                       bool tabular) {
  LayoutRequest req;
  req.size = size;
  req.letter_spacing = spacing;
  req.tabular = tabular;
  return std::make_shared<const TextLayout>(build_layout(*engine.fonts, text, req));
}

LayoutRef text_layout(TextEngine& engine, std::string_view text, float size, float letter_spacing,
                      bool tabular) {
  LayoutKey key = key_of(text, size, letter_spacing, tabular);
  if (LayoutRef hit = engine.cache.find(key)) return hit;
  LayoutRef layout = build(engine, text, size, letter_spacing, tabular);
  // The cache and the caller share the layout, so a later emptying of the cache does not end it
  // for the caller.
  engine.cache.insert(std::move(key), layout);
  return layout;
}

double measure_text(TextEngine& engine, std::string_view text, float size, float letter_spacing,
                    bool tabular) {
  if (LayoutRef hit = engine.cache.find(key_of(text, size, letter_spacing, tabular)))
    return hit->width;
  return build(engine, text, size, letter_spacing, tabular)->width;
}

double ag_line_height(TextEngine& engine, float size) {
  LayoutRef ag = text_layout(engine, "Ag", size, 0, false);
  return ag->lines.empty() ? 0.0 : static_cast<double>(ag->lines.front().bottom);
}

double band_text_y(TextEngine& engine, double band_top, double band_height, float size) {
  // A line height of 16 in a band of 40 starting at 100 gives 112; a line taller than the band
  // starts above its top.
  return band_top + (band_height - ag_line_height(engine, size)) / 2;
}

double text_outline_width() { return 0.35; }

}  // namespace zavrin
