// The store genres and the known variants of their names.
#include <array>
#include <utility>

#include "fixes/fixes.h"
#include "tags/util/text.h"

namespace zavrin {

// Built on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<std::string>& store_genres() {
  static const std::vector<std::string> genres = {
      "Pop",   "R&B/Soul", "Hip-Hop/Rap", "Electronic", "Dance",   "Alternative",       "Rock",
      "Indie Pop", "Singer/Songwriter", "Afrobeats", "Latin", "K-Pop", "Country", "Folk",
      "Jazz",  "Blues",    "Reggae",      "Metal",      "Punk",    "House",             "Techno",
      "Ambient", "Soundtrack", "Classical", "Children's Music"};
  return genres;
}

std::string normalize_genre(std::string_view genre) {
  // Variants must be spelled as the filter below leaves them: lower case, with no blanks, hyphens
  // or slashes. Any other spelling would never match.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> variants = {{
      {"rb", "R&B/Soul"},
      {"rnb", "R&B/Soul"},
      {"r&b", "R&B/Soul"},
      {"soul", "R&B/Soul"},
      {"randb", "R&B/Soul"},
      {"rap", "Hip-Hop/Rap"},
      {"trap", "Hip-Hop/Rap"},
      {"lofi", "Hip-Hop/Rap"},
      {"hiphop", "Hip-Hop/Rap"},
      {"hiphoprap", "Hip-Hop/Rap"},
      {"edm", "Electronic"},
      {"electronica", "Electronic"},
      {"alt", "Alternative"},
      {"kpop", "K-Pop"},
      {"indie", "Indie Pop"},
      {"afrobeat", "Afrobeats"},
      {"singersongwriter", "Singer/Songwriter"},
  }};
  std::string key;
  // "R'n'B" is reduced to "rnb" and gives "R&B/Soul". Bytes of non-ASCII letters are dropped as
  // well.
  for (char c : unicode_lower(genre)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '&') key += c;
  }
  // The whole key must match, so "Trap Soul" ("trapsoul") finds nothing. A store name can map to
  // itself, as "K-Pop" does through "kpop", which is why callers compare the result with the genre
  // they passed.
  for (const auto& [variant, store] : variants) {
    if (variant == key) return std::string(store);
  }
  return {};
}

}  // namespace zavrin
