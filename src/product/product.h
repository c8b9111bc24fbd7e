#pragma once
// Where the program keeps its files, the names formed from the product name, and
// the whole-file replacement of state.json and window.json.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/result.h"

namespace zavrin {

inline constexpr std::string_view product_name = "Zavrin";
// The product name in lower case ("zavrin").
std::string product_name_lower();

// $APPDATA, else $XDG_CONFIG_HOME, else $HOME/.config, joined with "Zavrin"; the
// relative "Zavrin" when none is set. Creates nothing.
std::filesystem::path app_data_dir();

// The maker's reverse-domain prefix, ".", the product name in lower case.
std::string app_id();
// The maker's web-site address, "/", the product name in lower case.
std::string website_url();

// Writes ".{name}.{pid}.tmp" beside the target, flushes it to disk and renames it over
// the target (then flushes the folder). Creates missing parent folders. On failure the
// target is untouched and the temporary file may stay.
Status<IoError> write_file_atomic(const std::filesystem::path& target, std::string_view bytes);
// The temporary name used for a target, in the same folder.
std::filesystem::path atomic_temp_path(const std::filesystem::path& target);

}  // namespace zavrin
