#pragma once
// The running copy's side of the hand-over from a second start, and the second
// start's side of forming the message.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ui/sender.h"

namespace zavrin {

// The hand-over text: the arguments joined by "\n" (no trailing one).
std::string join_handover_args(const std::vector<std::string>& args);

// The text split at every "\n", empty segments kept (an empty text gives one segment);
// bytes that are not UTF-8 become U+FFFD.
std::vector<std::string> split_handover_text(const std::string& text);

// The second start makes every argument absolute against its own working folder,
// so the running copy, whose folder may differ, finds the same files.
std::vector<std::string> absolute_args(const std::vector<std::string>& args, const std::filesystem::path& cwd);

// The next argument from `*next` on that names an existing file or folder (links
// followed), as a path; none when no argument is left. `*next` moves past it.
std::optional<std::filesystem::path> first_existing_path(const std::vector<std::string>& args, std::size_t* next);

// The receiver, registered once with its own sender: posts OpenPaths with the
// arguments that name existing files or folders (also when none does).
void register_handover_receiver(EventSender sender);
void receive_handover(std::vector<std::string> args);
// What the hand-over socket delivers: the raw text.
void receive_handover_text(const std::string& text);

}  // namespace zavrin
