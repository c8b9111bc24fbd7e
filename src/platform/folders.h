#pragma once
// The user's folders and the facts about this computer and user that diagnostics
// print or take out of the log. Lookups take the environment as a value so tests
// can hand in their own.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace zavrin {

// One environment variable; nothing when it is not set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;
std::optional<std::string> env_value(std::string_view name);
EnvLookup system_env();

// $HOME when it is an absolute path, else the home folder of the user database
// (when absolute); empty when neither is known. An empty or relative $HOME would
// put the user's files wherever the program was started from.
std::filesystem::path home_folder(const EnvLookup& env = system_env());

// Why `dir` is not a private folder of this user: not there, a link, not a folder,
// someone else's, or open to others (any group or other permission bit); nothing
// when it is one.
std::optional<std::string> private_folder_fault(const std::filesystem::path& dir);
// /tmp/{name}-{uid}: created 0700 when missing, and refused (with the reason) unless
// it then is a private folder of this user.
Result<std::filesystem::path> private_temp_dir(const std::string& name);

// The running program's file (/proc/self/exe); nothing when it cannot be found.
std::optional<std::filesystem::path> executable_path();

// XDG_DOWNLOAD_DIR from user-dirs.dirs ($XDG_CONFIG_HOME, else ~/.config), with
// $HOME expanded; else ~/Downloads; the relative "Downloads" without a home folder.
std::filesystem::path downloads_folder(const EnvLookup& env = system_env());

// The value of XDG_DOWNLOAD_DIR in the text of a user-dirs.dirs file, $HOME
// expanded; nothing when the file does not set it.
std::optional<std::string> parse_user_dirs_download(std::string_view text, const std::string& home);

// "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64) · x86_64": PRETTY_NAME of
// /etc/os-release ("Linux" without one), the kernel release and the machine.
std::string os_description();
// The same from given parts (for tests): the os-release text and uname's fields.
std::string os_description_from(std::string_view os_release_text, std::string_view kernel_release,
                                std::string_view machine);

// The host name (gethostname), empty when unknown.
std::string computer_name();
// The login name and the full name (first field of the GECOS entry) of this user,
// each left out when unknown or empty.
std::vector<std::string> user_names();

// PROCESSOR_IDENTIFIER when set and not empty, else the first "model name" of
// /proc/cpuinfo; empty when neither is known.
std::string processor_description(const EnvLookup& env = system_env());
unsigned logical_processor_count();
// Total physical memory in bytes; 0 when unknown.
std::uint64_t physical_memory_bytes();

}  // namespace zavrin
