#pragma once
// The diagnostics log: line forms, the two files and their rotation, time texts.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavrin {

inline constexpr std::uint64_t kLogRotateBytes = 262144;
inline constexpr std::uint64_t kLogLinesPerRun = 3000;
inline constexpr std::size_t kLogLineChars = 2000;
inline constexpr std::uint64_t kRepeatWindowTicks = 99999999;  // just under 10 s

// "zavrin.log" and "zavrin.log.1".
std::filesystem::path log_file_path(const std::filesystem::path& dir);
std::filesystem::path old_log_file_path(const std::filesystem::path& dir);

// A note's kind and text: the part before the first ": " when it is at most 12
// bytes and holds no blank, else "event" and the whole text.
std::pair<std::string, std::string> split_note(std::string_view text);

// Redacted text made into one log line: line feeds shown as " ⏎ ", cut to 2000
// characters.
std::string fold_line_text(std::string_view redacted);

// Appends one line (and "\n") to zavrin.log, first moving a log above 256 KiB aside.
void write_log_file_line(const std::filesystem::path& dir, std::string_view line);

// "YYYY-MM-DD HH:MM:SSZ" and "YYYY-MM-DDTHH:MM:SSZ" (UTC, seconds cut; before 1970
// reads as 1970-01-01 00:00:00).
std::string log_time_text(std::uint64_t ticks);
std::string iso_time_text(std::uint64_t ticks);
// Whole milliseconds since 1970 ("0" before it).
std::string run_id_text(std::uint64_t ticks);

// Every line of zavrin.log.1, then of zavrin.log, without line ends.
std::vector<std::string> read_log_lines(const std::filesystem::path& dir);
std::vector<std::string> split_lines(std::string_view text);

}  // namespace zavrin
