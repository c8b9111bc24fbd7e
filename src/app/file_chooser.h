#pragma once
// The system file dialog as the shell calls it: folders (several), files (several)
// or one file, with one named filter. The UI thread waits until it closes.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace zavrin {

// The extensions the release and track dialogs offer (filter "Audio").
inline constexpr const char* audio_extension_list = "wav,wave,aif,aiff,aifc,flac,mp3,m4a";
// The cover dialog's (filter "Images").
inline constexpr const char* image_extension_list = "jpg,jpeg,png";

// The chosen paths; none when the dialog was cancelled or could not be shown (then
// noted: no dialog program is installed).
std::optional<std::vector<std::filesystem::path>> choose_files(const std::string& title, bool folders, bool several,
                                                                const std::string& extensions);

// Replaces the dialog (tests); an empty function puts the real one back.
using FileChooser = std::function<std::optional<std::vector<std::filesystem::path>>(const FileDialog&)>;
void set_file_chooser_for_tests(FileChooser chooser);

}  // namespace zavrin
