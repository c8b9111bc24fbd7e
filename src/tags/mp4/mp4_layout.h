#pragma once
// MP4 atoms as the M4A reader finds them: top-level atoms in the file, and
// spans of atoms inside an in-memory buffer (the "moov" atom).
#include <cstdint>
#include <string>

namespace zavrin {

struct Mp4Atom {
  std::string atom_type;       // four characters, Latin-1 per byte (A9 becomes "©")
  std::uint64_t offset = 0;    // position of the atom in the file
  std::uint64_t size = 0;      // whole size with the header (stored 0 = rest of the file)
  std::uint64_t header_len = 8;  // 8, or 16 for a 64-bit size
};

// Where an atom lies inside a byte buffer.
struct AtomSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;      // exclusive
  std::uint64_t content = 0;  // first byte after the header
  // The atom is a "meta" with 4 bytes of version and flags before its children (a full
  // atom, as MP4 files have it); false for QuickTime's own "meta", which some
  // encoders write, whose children follow its header.
  bool is_meta = false;
};

struct ChildAtom {
  std::string atom_type;
  AtomSpan span;
};

}  // namespace zavrin
