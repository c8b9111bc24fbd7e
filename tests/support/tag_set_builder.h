#pragma once
// A full tag set for tests: every field set, to texts that differ from field to field
// (so a field written or read in the wrong place shows), with a title beyond Latin-1
// and an album within it, so a writer takes both of its text encodings. A test
// changes only the fields it looks at.
#include "tags/tagset.h"

namespace zavrin::test {

inline TagSet full_tag_set() {
  TagSet t;
  t.title = "\u0416 Song";
  t.artist = "Ada Lind";
  t.albumArtist = "Mara Vell";
  t.album = "Caf\u00e9 Nights";
  t.year = "2024";
  t.genre = "Electronic";
  t.trackNo = 7;
  t.trackTotal = 9;
  t.discNo = 2;
  t.discTotal = 2;
  t.writers = "W One, W Two";
  t.producers = "P One, P Two";
  t.isrc = "USXXX2400007";
  t.label = "Low Tide";
  t.copyright = "2024 Low Tide";
  t.upc = "123456789012";
  t.feat = "Bo Reed";
  t.explicit_ = true;
  t.cover = CoverArt{"image/jpeg", {0xFF, 0xD8, 0xFF, 0xE0}};
  return t;
}

}  // namespace zavrin::test
