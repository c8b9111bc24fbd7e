#include "platform/shell.h"

#include <filesystem>

#include "util/utf8.h"

namespace zavrin {
namespace {

// xdg-open may stay in the foreground for as long as the program it started runs;
// after this long it has handed the target over and is left to run on its own.
constexpr std::chrono::milliseconds kOpenWait{4000};
constexpr std::chrono::milliseconds kQueryWait{5000};

}  // namespace

std::string file_uri(const std::string& absolute_path) {
  return "file://" + utf8::percent_encode(absolute_path, "/");
}

bool open_with_system(const std::string& target, const ProcessRunner& run) {
  if (target.empty()) return false;
  ProcessOptions options;
  options.timeout = kOpenWait;
  options.on_timeout = OnTimeout::Leave;
  ProcessResult r = run({"xdg-open", target}, options);
  if (!r.started) return false;
  return r.timed_out || r.exit_code == 0;
}

bool reveal_file(const std::string& path, const ProcessRunner& run) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(path, ec);
  if (ec) abs = path;
  // The URI holds no quote or backslash (all percent-encoded), so it is a safe
  // GVariant string literal.
  std::string items = "['" + file_uri(abs.string()) + "']";
  ProcessOptions options;
  options.timeout = kQueryWait;
  ProcessResult r = run({"gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
                         "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1.ShowItems",
                         items, ""},
                        options);
  if (r.started && !r.timed_out && r.exit_code == 0) return true;
  std::filesystem::path folder = abs.parent_path();
  if (folder.empty()) return false;
  return open_with_system(folder.string(), run);
}

bool mail_program_registered(const ProcessRunner& run) {
  ProcessOptions options;
  options.capture_stdout = true;
  options.timeout = kQueryWait;
  ProcessResult r = run({"xdg-mime", "query", "default", "x-scheme-handler/mailto"}, options);
  if (!r.started || r.timed_out || r.exit_code != 0) return false;
  for (char c : r.output) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return true;
  }
  return false;
}

}  // namespace zavrin
