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

namespace zavrin::test {

using ByteVec = std::vector<std::uint8_t>;

inline ByteVec bytes(std::string_view s) { return ByteVec(s.begin(), s.end()); }
inline void append(ByteVec& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }
inline void append(ByteVec& out, const ByteVec& more) { out.insert(out.end(), more.begin(), more.end()); }
inline void put_u32_be(ByteVec& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
inline void put_syncsafe(ByteVec& out, std::uint32_t v) {
  for (int s = 21; s >= 0; s -= 7) out.push_back(static_cast<std::uint8_t>((v >> s) & 0x7F));
}

// A folder of its own under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    // Tests run as parallel processes: a random name keeps their folders apart.
    do {
      path_ = std::filesystem::temp_directory_path() /
              ("zavrin-tags-test-" + std::to_string(rd()) + std::to_string(rd()));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path write(const std::string& name, const ByteVec& data) const {
    auto p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return p;
  }

 private:
  std::filesystem::path path_;
};

// Reads a file through read_tags with the format of its name (or `format`).
inline Result<ParsedFile, IoError> read_file(const std::filesystem::path& p, std::string_view format = {}) {
  auto song = open_for_read(p);
  if (!song) return err(song.error());
  std::string_view key = format;
  if (key.empty()) {
    auto f = format_of_path(p);
    key = f ? *f : std::string_view();
  }
  return read_tags(song->file, song->size, key);
}

// Writes `bytes` to a fresh temporary file, reads it as `format` and removes it.
inline Result<ParsedFile, IoError> read_string_bytes(std::string_view bytes, std::string_view format) {
  static std::atomic<int> counter{0};
  const auto path = std::filesystem::path(testing::TempDir()) /
                    ("read_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".song");
  {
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
