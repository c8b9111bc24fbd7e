#pragma once
// Waiting in a window test without the program's loop: the windowing library's queue
// is run while the test waits for what it expects of the window (it shown, moved,
// maximised), so the window's own event watchers see every event too.
#include <SDL2/SDL.h>

#include <chrono>

#include "support/wait.h"

namespace zavrin::test {

// Hands every queued event to `on_event` until `done` holds (true) or `limit` has
// passed (false).
template <class Done, class OnEvent>
bool pump_until(Done&& done, OnEvent&& on_event, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return wait_until(
      [&] {
        SDL_Event e;
        while (SDL_PollEvent(&e)) on_event(e);
        return done();
      },
      limit);
}

template <class Done>
bool pump_until(Done&& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return pump_until(done, [](const SDL_Event&) {}, limit);
}

// True for the event that says `window_id`'s window was mapped and drawn on.
inline bool exposes(const SDL_Event& e, std::uint32_t window_id) {
  return e.type == SDL_WINDOWEVENT && e.window.windowID == window_id && e.window.event == SDL_WINDOWEVENT_EXPOSED;
}

}  // namespace zavrin::test
