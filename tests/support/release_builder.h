#pragma once
// Builders for Release and Track records in tests: every field can be set by name,
// fresh ids come from the model's own counters, and a cover can be made from real
// JPEG bytes of a given size.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "cover/decode.h"
#include "platform/instant.h"
#include "release/release.h"
#include "tags/intake.h"

namespace zavrin::test {

class TrackBuilder {
 public:
  explicit TrackBuilder(std::string title = "Song") {
    t_.title = std::move(title);
    t_.file_name = t_.title + ".flac";
    t_.path = t_.file_name;
    t_.id = next_track_id();
    t_.duration = 200;
  }
  TrackBuilder& title(std::string v) { t_.title = std::move(v); return *this; }
  TrackBuilder& file_name(std::string v) { t_.file_name = std::move(v); t_.path = t_.file_name; return *this; }
  TrackBuilder& artist(std::string v) { t_.artist = std::move(v); return *this; }
  TrackBuilder& feat(std::string v) { t_.feat = std::move(v); return *this; }
  TrackBuilder& genre(std::string v) { t_.genre = std::move(v); return *this; }
  TrackBuilder& writers(std::string v) { t_.writers = std::move(v); return *this; }
  TrackBuilder& producers(std::string v) { t_.producers = std::move(v); return *this; }
  TrackBuilder& isrc(std::string v) { t_.isrc = std::move(v); return *this; }
  TrackBuilder& duration(double seconds) { t_.duration = seconds; return *this; }
  TrackBuilder& number(std::int32_t n, std::int32_t total = 0) { t_.track_no = n; t_.track_total = total; return *this; }
  TrackBuilder& disc(std::int32_t n) { t_.disc_no = n; return *this; }
  TrackBuilder& slot(std::uint64_t s) { t_.color_slot = s; return *this; }
  TrackBuilder& id(std::uint32_t v) { t_.id = v; return *this; }
  TrackBuilder& explicit_(bool on = true) { t_.explicit_ = on; return *this; }
  TrackBuilder& save_error(std::string v) { t_.save_error = std::move(v); return *this; }
  // A fix waiting to be revealed (the fixed values are the current ones).
  TrackFix pending_fix_values() const { return TrackFix{t_.title, t_.feat, t_.artist, std::nullopt, t_.explicit_}; }
  TrackBuilder& pending_fix() { t_.fix = pending_fix_values(); return *this; }
  TrackBuilder& fix_shown_at(Instant at) { t_.fix_shown_at = at; return *this; }
  // No title: the file name is shown, and `suggestion` offered as the title.
  TrackBuilder& missing_title(std::string suggestion = "") {
    t_.title.clear();
    t_.title_missing = true;
    t_.title_suggestion = std::move(suggestion);
    return *this;
  }
  Track build() const { return t_; }
  operator Track() const { return t_; }

 private:
  Track t_;
};

// Real JPEG bytes of a width × height picture (a colour gradient).
inline std::vector<std::uint8_t> jpeg_bytes(std::uint32_t width, std::uint32_t height) {
  CoverImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &image.pixels[(std::size_t{y} * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
      p[2] = static_cast<std::uint8_t>(128 + ((x / 16 + y / 16) % 2) * 60);
      p[3] = 255;
    }
  auto bytes = encode_cover_jpeg(image);
  return bytes.ok() ? bytes.value() : std::vector<std::uint8_t>{};
}

class ReleaseBuilder {
 public:
  ReleaseBuilder() = default;
  ReleaseBuilder& title(std::string v) { r_.title = std::move(v); return *this; }
  ReleaseBuilder& artist(std::string v) { r_.artist = std::move(v); return *this; }
  ReleaseBuilder& year(std::string v) { r_.year = std::move(v); return *this; }
  ReleaseBuilder& genre(std::string v) { r_.genre = std::move(v); return *this; }
  ReleaseBuilder& label(std::string v) { r_.label = std::move(v); return *this; }
  ReleaseBuilder& upc(std::string v) { r_.upc = std::move(v); return *this; }
  ReleaseBuilder& discs(std::int32_t n) { r_.discs = n; return *this; }
  ReleaseBuilder& pending_title(std::string v) { r_.pending_title = std::move(v); return *this; }
  ReleaseBuilder& pending_genre(std::string v) { r_.pending_genre = std::move(v); return *this; }
  ReleaseBuilder& track(const Track& t) { r_.tracks.push_back(t); return *this; }
  // n plain tracks "Track 1" … "Track n", numbered, coloured by index, 3:00 + i s long.
  ReleaseBuilder& tracks(std::size_t n) {
    const std::size_t start = r_.tracks.size();
    for (std::size_t i = start; i < start + n; ++i)
      r_.tracks.push_back(TrackBuilder("Track " + std::to_string(i + 1))
                              .number(static_cast<std::int32_t>(i + 1))
                              .slot(i % 9)
                              .duration(180.0 + static_cast<double>(i)));
    return *this;
  }
  // Changes track i in place.
  template <class F>
  ReleaseBuilder& with_track(std::size_t i, F&& change) {
    change(r_.tracks.at(i));
    return *this;
  }
  // A JPEG cover of width × height with a fresh cover id.
  ReleaseBuilder& cover(std::uint32_t width, std::uint32_t height, bool cmyk = false) {
    ReleaseCover c;
    c.mime = "image/jpeg";
    c.bytes = std::make_shared<const std::vector<std::uint8_t>>(jpeg_bytes(width, height));
    c.cover_id = next_cover_id();
    c.size = PictureSize{width, height};
    c.cmyk = cmyk;
    r_.cover = std::move(c);
    return *this;
  }
  Release build() const { return clone_release(r_); }
  operator Release() const { return build(); }

 private:
  Release r_;
};

// Full records: every field the user edits or the intake fills is set, to texts that
// differ from field to field (so a field copied or mapped from the wrong place shows),
// and nothing is pending: no fix, no missing title, no save error.

// The fields a track shares with the intake record it is made from, for track n of
// `total` on disc 1 of "Night Drive" by Mara Vell.
template <class Song>
void set_full_song_fields(Song& s, std::int32_t n, std::int32_t total) {
  s.title = "Song " + std::to_string(n);
  s.file_name = fmt::format("{:02} {}.flac", n, s.title);
  s.path = std::filesystem::path("/music/Night Drive") / s.file_name;
  s.artist = "Ada Lind";
  s.feat = "Bo Reed, Cy Hale";
  s.genre = "House";
  s.writers = "Wren Ash, Lou Park";
  s.producers = "Pia Stone";
  s.isrc = fmt::format("USXXX24{:05}", n);
  s.duration = 180.5 + n;
  s.file_size = 30'000'000 + static_cast<std::uint64_t>(n);
  s.modified_ms = 1.7e12 + 1000.0 * n;
  s.disc_no = 1;
  s.track_no = n;
  s.track_total = total;
  s.explicit_ = true;
}

inline IntakeTrack full_intake_track(std::int32_t n, std::int32_t total) {
  IntakeTrack t;
  set_full_song_fields(t, n, total);
  t.format = "flac";
  return t;
}

// With a fresh id, in colour slot (n - 1) % 9.
inline Track full_track(std::int32_t n, std::int32_t total) {
  Track t = TrackBuilder().slot(static_cast<std::uint64_t>(n - 1) % 9).build();
  set_full_song_fields(t, n, total);
  return t;
}

// "Night Drive" by Mara Vell, its tracks full tracks 1 to `tracks`, with a JPEG cover.
inline ReleaseBuilder full_release(std::int32_t tracks) {
  ReleaseBuilder b;
  b.title("Night Drive").artist("Mara Vell").year("2024").genre("Electronic").label("Low Tide");
  b.upc("123456789012").cover(300, 300);
  for (std::int32_t n = 1; n <= tracks; ++n) b.track(full_track(n, tracks));
  return b;
}

}  // namespace zavrin::test
