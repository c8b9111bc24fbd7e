#pragma once
// Helpers for the view tests: the records the view draws from, the frame built from
// them, and ways to find the commands a builder pushed.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/scene.h"
#include "text/engine.h"
#include "ui/state.h"
#include "ui/view_frame.h"
#include "view/build_view.h"
#include "view/cover_view.h"

namespace zavrin::test {

// What the shell does with a frame's cover wants, done at once: the cover worker's
// own job run here, its pixmaps put where the next frame finds them.
inline void make_wanted_covers(CoverPictures& pictures, const std::vector<CoverWant>& wants, double scale) {
  for (const CoverWant& w : wants) {
    aim_cover_pictures(pictures, w.cover_id, scale);
    CoverJob job;
    job.cover_id = w.cover_id;
    job.scale = scale;
    job.bytes = w.bytes;
    job.sizes = {w.size};
    take_cover_made(pictures, make_cover_pictures(job));
  }
}

// What a view test draws from, as the shell holds it: the UI state and the text
// engine; and what the shell hands each frame besides, a clock of the test's own
// (moved by hand) and the caption buttons' look.
struct ViewState {
  UiState ui;
  TextEngine text_engine = init_text_engine();
  Instant now{1000, 0};
  CaptionLook caption;

  FrameInput input(double width, double height, double scale) const {
    FrameInput in;
    in.width = width;
    in.height = height;
    in.scale = scale;
    in.now = now;
    in.caption = caption;
    return in;
  }
  // The whole window, width × height logical pixels at `scale`.
  ViewFrame frame(double width = 1280, double height = 800, double scale = 1) {
    return build_view(ui, input(width, height, scale), text_engine);
  }
  void advance_ms(std::uint64_t ms) { now = now.plus_ms(ms); }
  // The cover pictures `f` asked for, made (see make_wanted_covers).
  void make_covers(const ViewFrame& f, double scale) { make_wanted_covers(ui.covers, f.cover_wants, scale); }
};

inline std::unique_ptr<ViewState> make_view() { return std::make_unique<ViewState>(); }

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
