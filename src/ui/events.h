#pragma once
// What worker threads and the hand-over receiver post to the event loop. Each
// variant owns its payload; what the shell's handler does not keep is released
// with the event. The libraries below the app never see these types: they take plain
// callbacks, which the bind_* helpers below connect to an EventSender.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

#include "tags/intake.h"
#include "tags/save/job.h"
#include "text/fonts.h"
#include "ui/cover_pictures.h"
#include "ui/sender.h"

namespace zavrin {

struct UserEvent {
  // The font collection with the system fonts and the embedded font.
  struct FontsReady {
    std::unique_ptr<FontCollection> fonts;
  };
  // Paths handed over by a second start, in the order given.
  struct OpenPaths {
    std::vector<std::filesystem::path> paths;
  };
  // One reader thread's result; `add` is true for a read started by add_tracks.
  // `failed`: the thread ended by a fatal error before it had a result (`result`
  // is then empty).
  struct ReleaseRead {
    IntakeResult result;
    bool add = false;
    bool failed = false;
  };
  // After every song of a save. `save_id` names the save that posted it.
  struct SaveProgress {
    std::uint64_t saved = 0;
    std::uint64_t total = 0;
    std::uint64_t save_id = 0;
  };
  // Once at the end of a save: one result per song, in job order.
  struct SaveFinished {
    std::vector<SongSaveResult> results;
    std::uint64_t save_id = 0;
  };
  // The updater queued notices for the user.
  struct UpdateDialogs {};
  // A cover job's pictures, or why its cover has none.
  struct CoverReady {
    CoverMade made;
  };
  // The CMYK cover `cover_id` converted, by conversion `serial`: the RGB JPEG that
  // replaces it under the id `new_id`, with the pictures made of it; `failed` (and
  // nothing else) when it could not be converted.
  struct CoverConverted {
    std::uint64_t cover_id = 0;
    std::uint64_t serial = 0;
    bool failed = false;
    std::shared_ptr<const std::vector<std::uint8_t>> jpeg;
    std::uint64_t new_id = 0;
    CoverMade made;
  };

  using Variant = std::variant<FontsReady, OpenPaths, ReleaseRead, SaveProgress, SaveFinished, UpdateDialogs,
                               CoverReady, CoverConverted>;
  Variant v;

  template <class T>
    requires(!std::is_same_v<std::decay_t<T>, UserEvent>)
  UserEvent(T&& payload) : v(std::forward<T>(payload)) {}  // implicit on purpose
};

// Hands one event to the loop; false once the loop has ended (the event is then
// released).
using EventPost = std::function<bool(UserEvent event)>;

// Callbacks for the worker libraries, posting through `post` or their own copy of
// `sender`, and returning false once the loop has ended (the payload is then released).
IntakePoster bind_intake_poster(EventPost post);
SaveSink bind_save_sink(EventPost post, std::uint64_t save_id);
std::function<bool(std::unique_ptr<FontCollection>)> bind_fonts_ready(EventSender sender);
// The updater's wake-up: posts UpdateDialogs; a failed send is ignored.
std::function<void()> bind_update_wake(EventSender sender);

}  // namespace zavrin
