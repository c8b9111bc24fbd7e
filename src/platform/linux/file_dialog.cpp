/*
 * Lets the user choose files or folders through the external zenity program. run_file_dialog
 * builds the argument list from the request, hands it to the caller's process runner and turns the
 * captured output into paths. Building and parsing run no process themselves, so both can be used
 * without a dialog on screen.
 */
#include <chrono>

#include "platform/dialogs.h"
#include "platform/files.h"

namespace zavrin {
namespace {

constexpr const char* audio_extensions = "wav,wave,aif,aiff,aifc,flac,mp3,m4a";

std::vector<std::string> split_extensions(const std::string& list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    // Empty entries are dropped: "wav,,mp3" gives wav and mp3.
    if (comma > start) out.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

std::string ascii_upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

}  // namespace

std::string file_filter_name(const std::string& extensions) {
  // The whole list has to match, order included; any other list is labelled as images.
  return extensions == audio_extensions ? "Audio" : "Images";
}

std::vector<std::string> file_dialog_command(const FileDialog& d) {
  std::vector<std::string> argv{"zenity", "--file-selection", "--title=" + d.title, "--separator=\n"};
  if (d.folders) {
    argv.push_back("--directory");
    argv.push_back("--multiple");
    return argv;
  }
  if (d.several) argv.push_back("--multiple");
  // The toolkit's patterns match case-sensitively: "SONG.WAV" needs its own.
  std::string patterns;
  for (const std::string& ext : split_extensions(d.extensions)) {
    for (const std::string& e : {ext, ascii_upper(ext)}) {
      if (!patterns.empty()) patterns += ' ';
      patterns += "*." + e;
      // An extension without lower-case letters would give the same pattern twice, so it is added
      // once. "wav" gives "*.wav *.WAV", "WAV" just "*.WAV".
      if (e == ext && ascii_upper(ext) == ext) break;
    }
  }
  argv.push_back("--file-filter=" + file_filter_name(d.extensions) + " | " + patterns);
  return argv;
}

FileDialogAnswer file_dialog_answer(const ProcessResult& r) {
  FileDialogAnswer answer;
  // shown stays false when the program could not be started, which tells that case from a dialog
  // that was closed without a choice: there shown is true and paths is empty.
  if (!r.started) return answer;
  answer.shown = true;
  if (r.timed_out || r.exit_code != 0) return answer;
  std::size_t start = 0;
  while (start < r.output.size()) {
    std::size_t end = r.output.find('\n', start);
    if (end == std::string::npos) end = r.output.size();
    std::string line = r.output.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only whole absolute paths that exist: a chosen name holding a line break comes
    // back in pieces, and a relative piece would name something in the working folder.
    if (line.empty() || line.front() != '/') continue;
    if (stat_path(line).ok()) answer.paths.emplace_back(line);
  }
  return answer;
}

FileDialogAnswer run_file_dialog(const FileDialog& d, const ProcessRunner& run) {
  ProcessOptions options;
  options.capture_stdout = true;
  options.timeout = std::chrono::hours(24);  // the user takes the time they need
  return file_dialog_answer(run(file_dialog_command(d), options));
}

}  // namespace zavrin
