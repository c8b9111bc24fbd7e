#pragma once
// Helpers for the view tests: an App with a text engine, and ways to find the
// commands a builder pushed.
#include <memory>
#include <vector>

#include "ui/state.h"
#include "render/scene.h"
#include "text/engine.h"

namespace zavrin::test {

inline std::unique_ptr<App> make_app() {
  auto app = std::make_unique<App>();
  app->text_engine = init_text_engine();
  return app;
}

inline bool same_color(const Color& a, const Color& b) {
  return std::abs(a.r - b.r) < 1e-6 && std::abs(a.g - b.g) < 1e-6 && std::abs(a.b - b.b) < 1e-6 &&
         std::abs(a.a - b.a) < 1e-6;
}

inline std::vector<const SceneCommand::Fill*> fills_of(const Scene& scene, const Color& color) {
  std::vector<const SceneCommand::Fill*> out;
  for (auto& c : scene.commands)
    if (auto* f = c.get<SceneCommand::Fill>(); f && same_color(f->color, color)) out.push_back(f);
  return out;
}

inline std::vector<const SceneCommand::Glyphs*> glyph_runs(const Scene& scene) {
  std::vector<const SceneCommand::Glyphs*> out;
  for (auto& c : scene.commands)
    if (auto* g = c.get<SceneCommand::Glyphs>()) out.push_back(g);
  return out;
}

inline std::size_t count_of(const Scene& scene, std::size_t variant) {
  std::size_t n = 0;
  for (auto& c : scene.commands) n += c.v.index() == variant;
  return n;
}

// The box of a fill's path (for rectangles and rounded rectangles).
inline Rect box_of(const SceneCommand::Fill& f) { return path_bounds(f.path); }

}  // namespace zavrin::test
