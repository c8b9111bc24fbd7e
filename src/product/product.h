#pragma once
// Where the program keeps its files, the names formed from the product name, and
// the whole-file replacement of state.json and window.json.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/result.h"

namespace zavrin {

inline constexpr std::string_view product_name = "Zavrin";
// The product name in lower case ("zavrin").
std::string product_name_lower();

// $APPDATA, else $XDG_CONFIG_HOME, else the home folder's .config, joined with
// "Zavrin". Empty and relative values are passed over (a relative folder would put
// the program's files, and the Updates folder it removes whole, wherever it was
// started from); the home folder is $HOME when absolute, else the user database's.
// Always absolute: without any home folder, a private folder of this user under
// /tmp (see private_temp_dir). Creates nothing but that last folder.
std::filesystem::path app_data_dir();

// The maker's reverse-domain prefix, ".", the product name in lower case.
std::string app_id();
// The maker's web-site address, "/", the product name in lower case.
std::string website_url();

// The whole-file replacement of state.json and window.json is write_file_atomic
// (platform/atomic_file.h), which the diagnostics records share.

}  // namespace zavrin
