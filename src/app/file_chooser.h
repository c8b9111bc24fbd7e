#pragma once
// The system file dialog as the shell calls it: folders (several), files (several)
// or one file, with one named filter. The UI thread waits until it closes.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/services.h"

namespace zavrin {

// The extensions the release and track dialogs offer (filter "Audio").
inline constexpr const char* audio_extension_list = "wav,wave,aif,aiff,aifc,flac,mp3,m4a";
// The cover dialog's (filter "Images").
inline constexpr const char* image_extension_list = "jpg,jpeg,png";

// The paths chosen in the file dialog of `services`; none when the dialog was
// cancelled or could not be shown (then noted: no dialog program is installed).
std::optional<std::vector<std::filesystem::path>> choose_files(const ShellServices& services, const std::string& title,
                                                                bool folders, bool several,
                                                                const std::string& extensions);

}  // namespace zavrin
