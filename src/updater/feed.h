#pragma once
// The update feed ("latest.yml"): a small subset of YAML, the version compare,
// and one whole check from the feed request to a verified installer.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavrin {

struct FeedFile {
  std::string url;
  std::string sha512;
  std::uint64_t size = 0;
  bool operator==(const FeedFile&) const = default;
};

struct UpdateFeed {
  std::string version;
  std::vector<FeedFile> files;
  std::string path;
  std::string sha512;
};

using Version = std::array<std::uint64_t, 3>;

std::optional<UpdateFeed> parse_update_feed(std::string_view text);
std::optional<Version> parse_version(std::string_view text);
// True when `feed_version` parses and is greater than `own_version`.
bool feed_is_newer(std::string_view feed_version, std::string_view own_version);

struct InstallerChoice {
  std::string url;
  std::string sha512;
  std::uint64_t size = 0;
};
// The first file whose url ends in this platform's installer suffix (any case),
// else the top-level path with its digest and no size.
std::optional<InstallerChoice> choose_installer(const UpdateFeed& feed, std::string_view suffix);

// One check of the feed on the calling thread, download included.
void check_for_update();

}  // namespace zavrin
