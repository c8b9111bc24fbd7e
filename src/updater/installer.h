#pragma once
// Starting the verified installer once this process has ended.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zavrin {

// "--updated", "/S" and, after "Restart Now", "--force-run".
std::vector<std::string> installer_arguments(bool restart);

// The argument vector of the detached helper: a fixed script that waits up to
// 60 s for `pid` to end and then runs the installer. The path and the arguments
// travel as separate arguments, never as part of the script's text.
std::vector<std::string> installer_helper_argv(std::uint32_t pid, const std::filesystem::path& installer,
                                               const std::vector<std::string>& args);

}  // namespace zavrin
