#pragma once
// Handing things to the desktop: opening a target with the user's program,
// showing a file in the file manager, and asking whether a mail program exists.
// Every helper program is started with an argument vector and a time-out.
#include <string>

#include "platform/process.h"

namespace zavrin {

// Opens a file path, a web address or a mailto: link through xdg-open. True when
// xdg-open reported success, or was still busy handing it over when the time-out
// ended (it is then left running); false when it could not start or failed.
bool open_with_system(const std::string& target, const ProcessRunner& run = system_process_runner());

// Shows the file selected in the file manager (org.freedesktop.FileManager1.ShowItems
// through gdbus); without one, opens the file's folder. True when either worked.
bool reveal_file(const std::string& path, const ProcessRunner& run = system_process_runner());

// True when xdg-mime names a default program for mailto: links.
bool mail_program_registered(const ProcessRunner& run = system_process_runner());

// A file:// address for an absolute path, every byte outside the unreserved set
// and "/" percent-encoded.
std::string file_uri(const std::string& absolute_path);

}  // namespace zavrin
