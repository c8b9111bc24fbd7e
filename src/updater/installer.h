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
// 60 s for `pid` to end, then opens the installer once and, through that one
// descriptor, checks that it is a regular file of this user whose SHA-512 (hex)
// is still `sha512_hex`, runs it with the arguments and removes it. The path and
// the arguments travel as separate arguments, never as part of the script's text.
std::vector<std::string> installer_helper_argv(std::uint32_t pid, const std::filesystem::path& installer,
                                               const std::string& sha512_hex, const std::vector<std::string>& args);

}  // namespace zavrin
