#include "tags/intake.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <system_error>
#include <unordered_set>

#include "platform/files.h"
#include "tags/read.h"
#include "tags/util/io.h"
#include "tags/util/natural.h"
#include "tags/util/text.h"
#include "tags/util/window.h"

namespace zavrin {

namespace {

std::string name_text(const std::filesystem::path& p) { return lossy_utf8(p.filename().native()); }

// Paths compare component by component, exactly: the key joins the components with
// a byte that no component holds. A "." inside the path and the empty name after a
// trailing separator are no components ("a/./b" is "a/b"); ".." is one.
std::string component_key(const std::filesystem::path& p) {
  std::string key;
  bool first = true;
  for (const auto& part : p) {
    const auto& name = part.native();
    const bool skip = name.empty() || (name == "." && !first);
    first = false;
    if (skip) continue;
    key += name;
    key.push_back('\0');
  }
  return key;
}

// A name starting with "." is hidden (.DS_Store, .cache); "." and ".." themselves
// only say where a folder is, as in a dropped "/music/.".
bool hidden_name(const std::filesystem::path& p) {
  const std::string name = p.filename().native();
  return name.starts_with(".") && name != "." && name != "..";
}

struct Walk {
  std::vector<std::filesystem::path>& found;
  std::unordered_set<std::string> seen;
};

// What a path is, by its own attributes (links not followed).
enum class Kind { Link, Folder, Regular, Other };

std::optional<Kind> kind_of(const std::filesystem::path& path) {
  auto info = stat_path(path, /*follow_links=*/false);
  if (!info) return std::nullopt;
  return info->symlink ? Kind::Link : info->directory ? Kind::Folder : info->regular ? Kind::Regular : Kind::Other;
}

// A folder entry's kind from the listing itself where the file system gives it
// (no extra call per file), else from its attributes.
std::optional<Kind> kind_of(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  if (entry.is_symlink(ec)) return Kind::Link;
  if (ec) return std::nullopt;
  const bool folder = entry.is_directory(ec);
  if (ec) return std::nullopt;
  if (folder) return Kind::Folder;
  const bool regular = entry.is_regular_file(ec);
  if (ec) return std::nullopt;
  return regular ? Kind::Regular : Kind::Other;
}

struct Candidate {
  std::filesystem::path path;
  std::optional<Kind> kind;  // none: the attributes could not be read
};

void walk(std::vector<Candidate>& candidates, int depth, Walk& w) {
  for (auto& c : candidates) {
    const std::filesystem::path& path = c.path;
    if (!c.kind) continue;
    if (hidden_name(path)) continue;  // files and folders alike
    if (*c.kind == Kind::Link) continue;
    if (*c.kind == Kind::Folder) {
      if (depth > 1) continue;
      std::vector<std::pair<std::string, Candidate>> entries;
      std::error_code ec;
      std::filesystem::directory_iterator it(path, ec), end;
      // The listing stops quietly at the first error.
      while (!ec && it != end) {
        entries.emplace_back(name_text(it->path()), Candidate{it->path(), kind_of(*it)});
        it.increment(ec);
      }
      std::stable_sort(entries.begin(), entries.end(),
                       [](const auto& a, const auto& b) { return natural_cmp(a.first, b.first) < 0; });
      std::vector<Candidate> children;
      children.reserve(entries.size());
      for (auto& e : entries) children.push_back(std::move(e.second));
      walk(children, depth + 1, w);
      continue;
    }
    // Only regular files are songs: a FIFO or device named like one would block.
    if (*c.kind != Kind::Regular) continue;
    if (!format_of_path(path)) continue;
    if (!w.seen.insert(component_key(path)).second) continue;
    w.found.push_back(path);
  }
}

// The most common non-empty text; a value leads only once its count is strictly
// greater than the leader's.
template <class Get>
std::string most_common(const std::vector<IntakeItem>& items, Get get) {
  std::vector<std::pair<std::string_view, std::size_t>> counts;
  std::string_view leader;
  std::size_t leader_count = 0;
  for (const auto& item : items) {
    std::string_view v = get(item.tags);
    if (v.empty()) continue;
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == v; });
    if (it == counts.end()) {
      counts.emplace_back(v, 0);
      it = counts.end() - 1;
    }
    if (++it->second > leader_count) {
      leader = v;
      leader_count = it->second;
    }
  }
  return std::string(leader);
}

double modified_ms_of(const FileInfo& info) { return info.mtime_sec < 0 ? 0.0 : info.modified_ms(); }

}  // namespace

void collect_audio_files(const std::vector<std::filesystem::path>& paths, int depth,
                         std::vector<std::filesystem::path>& found) {
  Walk w{found, {}};
  for (const auto& p : found) w.seen.insert(component_key(p));
  std::vector<Candidate> candidates;
  candidates.reserve(paths.size());
  for (const auto& p : paths) candidates.push_back(Candidate{p, kind_of(p)});
  walk(candidates, depth, w);
}

namespace {
std::uint32_t number_from_name(std::string_view name) {
  auto start = skip_leading_space(name);
  if (!start) return 0;
  std::size_t i = *start;
  std::uint32_t value = 0;
  std::size_t digits = 0;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') {
    if (++digits > 3) return 0;
    value = value * 10 + static_cast<std::uint32_t>(name[i] - '0');
    ++i;
  }
  return value;
}
}  // namespace

std::uint32_t number_from_file_name(const std::filesystem::path& path) { return number_from_name(name_text(path)); }

bool track_order_less(const IntakeItem& a, const IntakeItem& b) {
  auto key = [](const IntakeItem& t) -> std::uint64_t {
    // file_name is the path's last component as text, made once per song.
    std::uint64_t k = t.tags.trackNo != 0 ? t.tags.trackNo : number_from_name(t.file_name);
    return k == 0 ? 1000000 : k;
  };
  const std::uint64_t ka = key(a), kb = key(b);
  if (ka != kb) return ka < kb;
  return natural_cmp(a.file_name, b.file_name) < 0;
}

namespace {

// One file on the system, whatever it is called.
using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const {
    return std::hash<std::uint64_t>{}(id.first) ^ (std::hash<std::uint64_t>{}(id.second) * 0x9E3779B97F4A7C15ull);
  }
};
using FileIdentities = std::unordered_set<FileIdentity, FileIdentityHash>;

// The songs of the release an add goes into: their paths as keys, and the files
// those paths name now (a save replaces a song by another file, so it is asked here,
// not remembered from when the song was read).
struct AlreadyIn {
  std::unordered_set<std::string> keys;
  FileIdentities files;
};

AlreadyIn already_in(const std::vector<std::filesystem::path>& paths) {
  AlreadyIn in;
  for (const auto& p : paths) {
    in.keys.insert(component_key(p));
    if (auto info = stat_path(p, /*follow_links=*/true)) in.files.insert({info->device, info->inode});
  }
  return in;
}

}  // namespace

IntakeResult read_release(const std::vector<std::filesystem::path>& paths,
                          const std::vector<std::filesystem::path>& already) {
  IntakeResult result;
  std::vector<std::filesystem::path> files;
  collect_audio_files(paths, 0, files);
  const AlreadyIn in = already_in(already);
  if (!in.keys.empty()) {
    const auto known = [&](const std::filesystem::path& f) { return in.keys.count(component_key(f)) != 0; };
    const auto gone = std::remove_if(files.begin(), files.end(), known);
    result.already_in_release += static_cast<std::size_t>(files.end() - gone);
    files.erase(gone, files.end());
  }
  if (files.empty()) return result;
  FileIdentities seen;  // the files read so far: a second name for one is passed over

  std::vector<IntakeItem> items;
  items.reserve(files.size());
  // Only the picture of the first song in track order is kept, so songs are read
  // without their picture bytes (a 300 KB cover is most of what a song's tags hold);
  // the song whose picture may come first stays open, and its picture is read from
  // that same open file once every song has been seen.
  std::optional<std::size_t> cover_holder;
  std::optional<OpenSong> cover_song;
  std::string_view cover_format;
  ReadOptions without_pictures;
  without_pictures.picture_bytes = false;
  // Each song is opened one song ahead and the disk asked for its two ends at once,
  // so that they are read while the song before it is parsed; each is opened once.
  auto open_ahead = [&](std::size_t i) {
    auto song = open_for_read(files[i]);
    if (song) SongEnds::ask_ahead(song->file, song->size);
    return song;
  };
  std::optional<Result<OpenSong, IoError>> next;
  next.emplace(open_ahead(0));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& path = files[i];
    auto song = std::move(*next);
    next.reset();
    if (i + 1 < files.size()) next.emplace(open_ahead(i + 1));
    const std::string file_name = name_text(path);
    auto fail = [&](const IoError& e) { result.unreadable.push_back(UnreadableFile{file_name, e.message}); };
    if (!song) {
      fail(song.error());
      continue;
    }
    const FileIdentity identity{song->info.device, song->info.inode};
    if (in.files.count(identity) != 0) {
      result.already_in_release += 1;
      continue;
    }
    if (!seen.insert(identity).second) continue;
    const std::string_view format = *format_of_path(path);
    auto parsed = [&] {
      // The headers near both ends come from two reads (one for a small song), and
      // a reader's further reads only where those point.
      SongEnds ends(song->file, song->size);
      return read_tags(song->file, song->size, format, without_pictures);
    }();
    if (!parsed) {
      fail(parsed.error());
      continue;
    }
    IntakeItem item;
    item.path = path;
    item.file_name = file_name;
    // The track order of an item is known now, so a picture that cannot come first
    // is passed over at once.
    const bool has_picture = parsed->tags.cover && !parsed->tags.cover->data.empty();
    parsed->tags.cover.reset();
    item.tags = normalize_tags(parsed->tags);
    item.format = parsed->format;
    item.duration = parsed->duration;
    // The size and time the file had when it was opened: a change while it was read
    // then shows as a change to the save (one stat per song).
    item.file_size = song->info.size;
    item.modified_ms = modified_ms_of(song->info);
    if (has_picture && (!cover_holder || track_order_less(item, items[*cover_holder]))) {
      cover_holder = items.size();
      cover_song = std::move(*song);
      cover_format = format;
    }
    items.push_back(std::move(item));
  }
  if (cover_holder) {
    // The same open file as above, now with its picture bytes. A song whose read
    // fails now (changed or damaged meanwhile) gives the release no cover.
    auto parsed = read_tags(cover_song->file, cover_song->size, cover_format);
    if (parsed && parsed->tags.cover && !parsed->tags.cover->data.empty())
      items[*cover_holder].tags.cover = std::move(parsed->tags.cover);
    cover_song.reset();
  }
  if (items.size() >= 2) {
    // Sort positions, then move each song once (songs are large records).
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return track_order_less(items[a], items[b]); });
    std::vector<IntakeItem> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
  }

  result.album = most_common(items, [](const TagSet& t) -> std::string_view { return t.album; });
  result.artist = most_common(items, [](const TagSet& t) -> std::string_view { return t.albumArtist; });
  if (result.artist.empty())
    result.artist = most_common(items, [](const TagSet& t) -> std::string_view { return t.artist; });
  result.year = most_common(items, [](const TagSet& t) -> std::string_view { return t.year; });
  result.genre = most_common(items, [](const TagSet& t) -> std::string_view { return t.genre; });
  result.label = most_common(items, [](const TagSet& t) -> std::string_view { return t.label; });
  result.upc = most_common(items, [](const TagSet& t) -> std::string_view { return t.upc; });

  std::uint32_t discs = 0;
  for (auto& item : items) {
    discs = std::max({discs, item.tags.discNo, item.tags.discTotal});
    if (!result.cover && item.tags.cover) {
      const auto& data = item.tags.cover->data;
      IntakeCover cover;
      cover.mime = std::string(picture_mime(data));
      cover.size = picture_size(data);
      cover.cmyk = is_cmyk_jpeg(data);
      cover.data = std::move(item.tags.cover->data);
      result.cover = std::move(cover);
    }
  }
  result.discs = discs == 0 ? 1 : track_number_from_tag(discs);

  result.tracks.reserve(items.size());
  for (auto& item : items) {
    IntakeTrack t;
    t.fields() = track_fields_from_tags(std::move(item.tags), result.genre);
    t.path = std::move(item.path);
    t.file_name = std::move(item.file_name);
    t.format = std::move(item.format);
    t.duration = item.duration;
    t.file_size = item.file_size;
    t.modified_ms = item.modified_ms;
    result.tracks.push_back(std::move(t));
  }
  return result;
}

void read_release_thread(std::vector<std::filesystem::path> paths, const IntakePoster& post) {
  IntakeResult result = read_release(paths);
  paths.clear();
  (void)post(std::move(result), false);  // a failed send means the loop ended: drop it
}

void add_tracks_thread(std::vector<std::filesystem::path> paths, std::vector<std::filesystem::path> already,
                       const IntakePoster& post) {
  IntakeResult result = read_release(paths, already);
  paths.clear();
  already.clear();
  (void)post(std::move(result), true);
}

}  // namespace zavrin
