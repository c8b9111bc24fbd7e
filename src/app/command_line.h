#pragma once
// The two arguments the program answers itself, before any start-up: --version
// and --help. Every other argument is a song or folder path, as before.
#include <optional>
#include <string>
#include <vector>

namespace zavrin {

// "Zavrin {version}".
std::string version_text();
// What --help prints.
std::string help_text();

// When the first argument is "--version" or "--help": prints its answer to
// standard output and gives the exit code; otherwise nothing.
std::optional<int> answer_info_arguments(const std::vector<std::string>& args);

}  // namespace zavrin
