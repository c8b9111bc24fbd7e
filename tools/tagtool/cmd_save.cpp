// zavrin-tagtool save JOB.json [--fault STEP:ACTION]
// Runs the save worker on a job given as JSON and prints one JSON line per progress
// event and then one per song result, in job order.
//
// JOB.json: {"album","album_artist","year","genre","label","upc","copyright",
//   "cover": null | {"mime": "...", "path": "picture file"}, "disc_total",
//   "songs": [{"path", "mark": {"size","modified_ms"} (omitted: the file's current
//   state), "title","artist","feat","genre","writers","producers","isrc",
//   "track_no","track_total","disc_no","explicit"}]}
// Output: {"event":"progress","saved":N,"total":M} ... then
//   {"event":"result","ok":B,"class":C,"message":"...","path":"...","mark":null|{...}}
//
// --fault makes a failure really happen for tests: after step STEP (1 to 20, the
// save's steps in their order; see fault_steps) of every song, ACTION is done to the
// song file: "shrink" (cut to half its size), "grow" (append a byte), "delete"
// (remove it), "replace" (rename another file over it: the same size and last-write
// time, its last byte changed).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "json_tags.h"
#include "platform/files.h"
#include "registry.h"
#include "tags/save/job.h"
#include "tags/save/song.h"

namespace zavrin::tagtool {
namespace {

using nlohmann::json;

std::string text_of(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
std::uint32_t number_of(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_unsigned() ? it->get<std::uint32_t>() : 0u;
}

Result<SaveJob> job_from_json(const json& j) {
  SaveJob job;
  job.album = text_of(j, "album");
  job.album_artist = text_of(j, "album_artist");
  job.year = text_of(j, "year");
  job.genre = text_of(j, "genre");
  job.label = text_of(j, "label");
  job.upc = text_of(j, "upc");
  job.copyright = text_of(j, "copyright");
  job.disc_total = number_of(j, "disc_total");
  if (auto c = j.find("cover"); c != j.end() && c->is_object()) {
    CoverArt cover;
    cover.mime = text_of(*c, "mime");
    auto bytes = read_whole_file(text_of(*c, "path"));
    if (!bytes.ok()) return err("cover: " + bytes.error().message);
    cover.data.assign(bytes->begin(), bytes->end());
    job.cover = std::move(cover);
  }
  for (const auto& s : j.value("songs", json::array())) {
    SongSaveItem item;
    item.path = text_of(s, "path");
    if (auto m = s.find("mark"); m != s.end() && m->is_object()) {
      item.mark.size = m->value("size", std::uint64_t{0});
      item.mark.modified_ms = m->value("modified_ms", 0.0);
    } else {
      auto fi = stat_path(item.path);
      if (fi.ok()) item.mark = file_mark_from_times(fi->mtime_sec, fi->mtime_nsec, fi->size);
    }
    item.title = text_of(s, "title");
    item.artist = text_of(s, "artist");
    item.feat = text_of(s, "feat");
    item.genre = text_of(s, "genre");
    item.writers = text_of(s, "writers");
    item.producers = text_of(s, "producers");
    item.isrc = text_of(s, "isrc");
    // As the intake keeps them (a track's numbers stop at 2^31 − 1).
    item.track_no = track_number_from_tag(number_of(s, "track_no"));
    item.track_total = track_number_from_tag(number_of(s, "track_total"));
    item.disc_no = track_number_from_tag(number_of(s, "disc_no"));
    item.explicit_ = s.value("explicit", false);
    job.songs.push_back(std::move(item));
  }
  return job;
}

// The step numbers --fault takes, one per step of a save (hooks run from 5 on).
constexpr std::pair<int, SaveStep> fault_steps[] = {
    {1, SaveStep::WantedTags},         {2, SaveStep::CanonicalPath},   {3, SaveStep::FormatKey},
    {4, SaveStep::Normalised},         {5, SaveStep::TempCleared},     {6, SaveStep::SongOpened},
    {7, SaveStep::UnchangedSinceRead}, {8, SaveStep::Writable},        {9, SaveStep::SongRead},
    {10, SaveStep::AudioHashed},       {11, SaveStep::Planned},        {12, SaveStep::TempWritten},
    {13, SaveStep::TempOpened},        {14, SaveStep::TempRead},       {15, SaveStep::TagsReadBack},
    {16, SaveStep::AudioCopied},       {17, SaveStep::ChunksInPlace},  {18, SaveStep::UnchangedWhileSaving},
    {19, SaveStep::Replaced},          {20, SaveStep::NewMarkTaken},
};

std::optional<SaveStep> fault_step_named(int number) {
  for (const auto& [n, step] : fault_steps)
    if (n == number) return step;
  return std::nullopt;
}

json mark_json(const std::optional<FileMark>& m) {
  if (!m) return nullptr;
  return json{{"size", m->size}, {"modified_ms", m->modified_ms}};
}

void do_fault(const std::string& action, const std::filesystem::path& song) {
  if (action == "delete") {
    (void)remove_file(song);
    return;
  }
  if (action == "replace") {
    auto bytes = read_whole_file(song);
    if (!bytes.ok() || bytes->empty()) return;
    bytes->back() = static_cast<char>(bytes->back() ^ 0x5A);
    std::filesystem::path other = song;
    other += ".other";
    std::ofstream(other, std::ios::binary) << *bytes;
    std::error_code ec;
    std::filesystem::last_write_time(other, std::filesystem::last_write_time(song, ec), ec);
    (void)rename_replace(other, song);
    return;
  }
  auto f = File::open_read_write(song);
  if (!f.ok()) return;
  auto info = f->info();
  if (!info.ok()) return;
  if (action == "shrink") {
    std::filesystem::resize_file(song, info->size / 2);
  } else if (action == "grow") {
    std::ofstream(song, std::ios::app | std::ios::binary) << '\0';
  }
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: zavrin-tagtool save JOB.json [--fault STEP:ACTION]\n");
    return 2;
  }
  int fault_step = 0;
  std::string fault_action;
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--fault") {
      auto colon = args[i + 1].find(':');
      if (colon == std::string::npos) return 2;
      fault_step = std::stoi(args[i + 1].substr(0, colon));
      fault_action = args[i + 1].substr(colon + 1);
    }
  }
  std::ifstream in(args[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", args[0].c_str());
    return 2;
  }
  json j = json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    std::fprintf(stderr, "the job is not a JSON object\n");
    return 2;
  }
  auto job = job_from_json(j);
  if (!job.ok()) {
    std::fprintf(stderr, "%s\n", job.error().c_str());
    return 2;
  }
  SaveHooks hooks;
  const std::optional<SaveStep> fault_at = fault_step_named(fault_step);
  if (fault_step > 0) {
    hooks.after_step = [&](SaveStep step, const std::filesystem::path& song, const std::filesystem::path&) {
      if (step == fault_at) do_fault(fault_action, song);
    };
  }
  SaveSink sink;
  sink.progress = [](SaveProgress p) {
    std::cout << dump(json{{"event", "progress"}, {"saved", p.saved}, {"total", p.total}}) << "\n";
    return true;
  };
  int failures = 0;
  sink.finished = [&failures](SaveFinished f) {
    for (const auto& r : f.results) {
      if (!r.ok) ++failures;
      std::cout << dump(json{{"event", "result"},
                             {"ok", r.ok},
                             {"class", static_cast<int>(r.outcome)},
                             {"message", r.message},
                             {"path", r.path.string()},
                             {"mark", mark_json(r.mark)}})
                << "\n";
    }
    return true;
  };
  run_save_job(std::move(job.value()), sink, fault_step > 0 ? &hooks : nullptr);
  std::cout.flush();
  return failures == 0 ? 0 : 1;
}

Register reg("save", run);

}  // namespace
}  // namespace zavrin::tagtool
