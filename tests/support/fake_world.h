/*
 * Gives a test full control over what a Diagnostics sees of its surroundings. services() wraps the
 * fields of FakeWorld in callbacks, and started() builds a Diagnostics on them and starts it in
 * the temporary folder. The callbacks read the fields when called, so a change to the clock,
 * environment or answer also reaches an instance already started. Command lines collect in one
 * list for later checks, and the free functions prepare and read back files.
 */
#pragma once
// A Diagnostics on a fake clock, environment and process starter, in a fresh
// temporary folder.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "diag/state.h"
#include "support/temp_dir.h"

namespace zavrin::test {

// 2024-06-10 06:13:20 UTC in 100-ns ticks.
inline constexpr std::uint64_t kJune10 = kUnixEpochTicks + 1718000000ull * 10000000ull;
inline constexpr std::uint64_t kSecond = 10000000ull;

inline std::string read_file(const std::filesystem::path& p) {
  // Binary mode keeps line ends as stored. A file that cannot be opened reads as an empty string.
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  // The parent folders must exist first, since opening the stream does not create them.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

struct FakeWorld {
  TempDir temp;
  std::uint64_t now = kJune10;
  std::map<std::string, std::string> env;
  std::vector<std::vector<std::string>> commands;
  // Answers a command; by default every helper program "is not installed".
  std::function<ProcessResult(const std::vector<std::string>&)> answer = [](const std::vector<std::string>&) {
    return ProcessResult{};
  };
  std::string os = "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0) \xC2\xB7 x86_64";
  std::vector<std::string> system_names;

  std::filesystem::path app_data() const { return temp.path() / "appdata"; }
  std::filesystem::path dir() const { return app_data() / "Diagnostics"; }
  std::filesystem::path downloads() const { return temp.path() / "Downloads"; }

  // The callbacks hold `this`, so the world must outlive every Diagnostics built from it and must
  // not be moved or copied away meanwhile.
  DiagServices services() {
    DiagServices s;
    s.now = [this] { return now; };
    s.env = [this](std::string_view name) -> std::optional<std::string> {
      auto it = env.find(std::string(name));
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    s.run = [this](const std::vector<std::string>& argv, const ProcessOptions&) {
      // Recorded before answering, so a command counts as attempted even when the answer is the
      // default one.
      commands.push_back(argv);
      return answer(argv);
    };
    s.os_text = [this] { return os; };
    s.downloads = [this] { return downloads(); };
    s.processor = [] { return std::string("Test CPU"); };
    s.cores = [] { return 8u; };
    s.memory_bytes = [] { return std::uint64_t{17179869184ull}; };
    s.pid = [] { return 4242u; };
    s.system_names = [this] { return system_names; };
    s.support_email = "support@zavrin.app";
    return s;
  }

  // A started Diagnostics in this world.
  std::unique_ptr<Diagnostics> started() {
    auto d = std::make_unique<Diagnostics>(services());
    d->start(app_data());
    return d;
  }
};

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(pos, end - pos));
    // Steps past the newline, so a final one adds no empty line: "a\n\nb\n" gives "a", "" and "b".
    pos = end + 1;
  }
  return out;
}

}  // namespace zavrin::test
