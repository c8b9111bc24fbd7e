#pragma once
// One running copy per user: a lock file held for the whole run, and a local socket
// through which a second start hands its arguments to the running copy.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace zavrin {

// The folder for the lock and the socket: $XDG_RUNTIME_DIR when it is an absolute
// path naming a private folder of this user (ours, not a link, closed to others, as
// the XDG base-directory rules require), else /tmp/{app_id}-{uid} (private_temp_dir).
// In a folder others can write to, another user could hold the lock and take every
// start's paths.
struct RuntimeFolder {
  std::filesystem::path dir;
  std::string passed_over;  // why $XDG_RUNTIME_DIR was not used; empty when it was, or is unset
};
Result<RuntimeFolder> runtime_dir(const std::string& app_id);

// Tries to become the running copy: takes an exclusive lock on {runtime}/{app_id}.lock
// without waiting. True: this is the first copy (the lock is held until the process
// ends). False: another copy holds it. An error when no lock could be tried at all,
// also when the lock file is a link, not a regular file or not this user's.
Result<bool> acquire_instance_lock(const std::string& app_id);

// The hand-over frame: "ZVRN" and the length (both 32-bit big-endian), then the
// text. Texts over the size limit are refused.
inline constexpr std::uint32_t handover_magic = 0x5A56524Eu;
inline constexpr std::uint32_t handover_max_bytes = 1u << 20;
std::optional<std::string> handover_frame(const std::string& text);

// Second start: connects to the running copy's socket, up to `tries` times
// `interval_ms` apart, and — only when the listener runs as this user (SO_PEERCRED) —
// sends the text and waits for the one-byte answer.
struct HandoverResult {
  bool sent = false;     // the running copy took the text
  std::string refused;   // why a listener that answered was not given it (not ours)
};
HandoverResult send_handover(const std::string& app_id, const std::string& text, int tries = 50,
                             int interval_ms = 100);

// Running copy: listens on {runtime}/{app_id}.sock on a thread of its own. Every
// accepted connection from our own user id that sends a valid frame within the read
// time-out has its text handed to `receive` (on that thread), then gets the answer
// byte 1. Other connections are closed unanswered. False when listening failed.
bool start_handover_listener(const std::string& app_id, std::function<void(std::string)> receive);

}  // namespace zavrin
