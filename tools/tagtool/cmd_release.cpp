// zavrin-tagtool release [--me NAME] PATH...: reads the paths like a drop on the
// window and prints the Release built from them, with every track's pending fix.
#include <cstdio>
#include <filesystem>

#include "fixes/fixes.h"
#include "json_tags.h"
#include "registry.h"
#include "release/release.h"
#include "tags/intake.h"

namespace {

using nlohmann::json;

// No fix becomes JSON null, so the "fix" key is present for each track and a test can tell "no
// fix" from a fix whose genre alone is null.
json fix_to_json(const std::optional<zavrin::TrackFix>& fix) {
  if (!fix) return nullptr;
  return json{{"title", fix->title},
              {"feat", fix->feat},
              {"artist", fix->artist},
              {"genre", fix->genre ? json(*fix->genre) : json(nullptr)},
              {"explicit", fix->explicit_}};
}

json track_to_json(const zavrin::Track& t) {
  return json{{"path", t.path.string()},
              {"file_name", t.file_name},
              {"title", t.title},
              {"artist", t.artist},
              {"feat", t.feat},
              {"genre", t.genre},
              {"writers", t.writers},
              {"producers", t.producers},
              {"isrc", t.isrc},
              {"duration", t.duration},
              {"file_size", t.file_size},
              {"disc_no", t.disc_no},
              {"track_no", t.track_no},
              {"track_total", t.track_total},
              {"explicit", t.explicit_},
              {"color_slot", t.color_slot},
              {"id", t.id},
              {"title_missing", t.title_missing},
              {"title_suggestion", t.title_suggestion},
              {"fix", fix_to_json(t.fix)}};
}

// The picture itself stays out of the output: "bytes" is its length, 0 when there is no data.
// Width and height are null together when the size is unknown, which keeps that case apart from a
// real number.
json cover_to_json(const std::optional<zavrin::ReleaseCover>& cover) {
  if (!cover) return nullptr;
  return json{{"mime", cover->mime},
              {"bytes", cover->bytes ? cover->bytes->size() : 0},
              {"width", cover->size ? json(cover->size->width) : json(nullptr)},
              {"height", cover->size ? json(cover->size->height) : json(nullptr)},
              {"cmyk", cover->cmyk}};
}

// Both arms are wrapped in json because the conditional operator needs one common type for a
// string and a null.
json optional_text(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

int run(const std::vector<std::string>& args) {
  std::string me;
  std::vector<std::filesystem::path> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The name is taken only when an argument follows, so a trailing --me falls through and counts
    // as a path. The ++i skips the value: for "--me X a.flac", me is "X" and paths holds just
    // a.flac. If the option is repeated, the last name wins.
    if (args[i] == "--me" && i + 1 < args.size()) {
      me = args[++i];
    } else {
      paths.emplace_back(args[i]);
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr, "usage: zavrin-tagtool release [--me NAME] PATH...\n");
    return 2;
  }
  zavrin::IntakeResult read = zavrin::read_release(paths);
  // Copied out before build_release takes the intake by move; after that call the contents of read
  // can't be relied on.
  json unreadable = json::array();
  for (const auto& u : read.unreadable) unreadable.push_back({{"file_name", u.file_name}, {"message", u.message}});
  zavrin::Release release = zavrin::build_release(std::move(read), me);

  json tracks = json::array();
  for (const zavrin::Track& t : release.tracks) tracks.push_back(track_to_json(t));
  // This command saves nothing, so the status is asked for with no save run. Its count goes out as
  // "pending_fixes" only when the kind is FixesPending; any other kind prints 0.
  const zavrin::ReleaseStatus status = zavrin::release_status(release, zavrin::SaveRun::none());
  json out{{"title", release.title},
           {"artist", release.artist},
           {"year", release.year},
           {"genre", release.genre},
           {"label", release.label},
           {"upc", release.upc},
           {"discs", release.discs},
           {"copyright", zavrin::copyright_line(release)},
           {"pending_title", optional_text(release.pending_title)},
           {"pending_genre", optional_text(release.pending_genre)},
           {"cover", cover_to_json(release.cover)},
           {"pending_fixes", status.kind == zavrin::ReleaseStatus::FixesPending ? status.count : 0},
           {"tracks", std::move(tracks)},
           {"unreadable", std::move(unreadable)}};
  std::printf("%s\n", zavrin::tagtool::dump(out).c_str());
  // Files that couldn't be read don't change the exit code; they are reported in "unreadable"
  // only.
  return 0;
}

zavrin::tagtool::Register reg("release", run);

}  // namespace
