/*
 * Builds byte strings for the reader tests and runs them through the real open and read_tags, so a
 * test sees the same errors as a caller. Bytes that exist only in memory are first written to a
 * uniquely named file, which is removed again whether or not the read succeeds. A failed open or
 * read comes back as an error, except in read_string_ok, which reports it to the running test and
 * goes on with an empty result.
 */
#pragma once
// Helpers for reader tests: byte strings and temporary song files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tags/read.h"
#include "tags/util/io.h"
#include "support/temp_dir.h"

namespace zavrin::test {

using ByteVec = std::vector<std::uint8_t>;

inline ByteVec bytes(std::string_view s) { return ByteVec(s.begin(), s.end()); }
inline void append(ByteVec& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }
inline void append(ByteVec& out, const ByteVec& more) { out.insert(out.end(), more.begin(), more.end()); }
inline void put_u32_be(ByteVec& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
// Writes 7 bits to a byte, so only the low 28 bits of v are kept. 300 is 2 * 128 + 44 and becomes
// 00 00 02 2C.
inline void put_syncsafe(ByteVec& out, std::uint32_t v) {
  for (int s = 21; s >= 0; s -= 7) out.push_back(static_cast<std::uint8_t>((v >> s) & 0x7F));
}

// Reads a file through read_tags with the format of its name (or `format`).
inline Result<ParsedFile, IoError> read_file(const std::filesystem::path& p, std::string_view format = {}) {
  auto song = open_for_read(p);
  if (!song) return err(song.error());
  std::string_view key = format;
  if (key.empty()) {
    auto f = format_of_path(p);
    // A name without a known ending leaves the key empty, and read_tags is left to judge it.
    key = f ? *f : std::string_view();
  }
  return read_tags(song->file, song->size, key);
}

// Writes `bytes` to a fresh temporary file, reads it as `format` and removes it.
inline Result<ParsedFile, IoError> read_string_bytes(std::string_view bytes, std::string_view format) {
  // The process id keeps test programs running side by side apart, and the counter keeps calls
  // within one apart.
  static std::atomic<int> counter{0};
  const auto path = std::filesystem::path(testing::TempDir()) /
                    ("read_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".song");
  {
    // The inner block closes the stream, so the bytes are in the file before it is opened for
    // reading.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  auto song = open_for_read(path);
  EXPECT_TRUE(song.ok());
  if (!song) {
    std::filesystem::remove(path);
    return err(song.error());
  }
  auto parsed = read_tags(song->file, song->size, format);
  std::filesystem::remove(path);
  return parsed;
}

// The same, expecting a successful read.
inline ParsedFile read_string_ok(std::string_view bytes, std::string_view format) {
  auto parsed = read_string_bytes(bytes, format);
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().message);
  return parsed.ok() ? std::move(parsed.value()) : ParsedFile{};
}

}  // namespace zavrin::test
