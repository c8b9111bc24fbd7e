/*
 * Maps the status kind to the button's words, reading the counters only for the kinds that show
 * them: 3 saved of 12 gives "Saving 3 of 12".
 */
#include "widgets/save_label.h"

#include <fmt/format.h>

namespace zavrin {

std::string save_button_label(const ReleaseStatus& status) {
  switch (status.kind) {
    case ReleaseStatus::FixesPending: return fmt::format("Fix {}", status.count);
    case ReleaseStatus::MissingArtist: return "Add the artist";
    case ReleaseStatus::MissingTitle: return "Add the missing title";
    case ReleaseStatus::Saving: return fmt::format("Saving {} of {}", status.saved, status.total);
    case ReleaseStatus::SaveAgain: return fmt::format("Save {} again", status.count);
    case ReleaseStatus::Saved: return "Saved";
    case ReleaseStatus::Unsaved: return "Save";
  }
  // Reached only by a kind matching no case above.
  return "Save";
}

}  // namespace zavrin
