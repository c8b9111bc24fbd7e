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

// The folder for the lock and the socket: $XDG_RUNTIME_DIR, else /tmp/{app_id}-{uid}
// (created 0700; refused unless it is our own folder and not a link).
Result<std::filesystem::path> runtime_dir(const std::string& app_id);

// Tries to become the running copy: takes an exclusive lock on {runtime}/{app_id}.lock
// without waiting. True: this is the first copy (the lock is held until the process
// ends). False: another copy holds it. An error when no lock could be tried at all.
Result<bool> acquire_instance_lock(const std::string& app_id);

// The hand-over frame: "ZVRN" and the length (both 32-bit big-endian), then the
// text. Texts over the size limit are refused.
inline constexpr std::uint32_t handover_magic = 0x5A56524Eu;
inline constexpr std::uint32_t handover_max_bytes = 1u << 20;
std::optional<std::string> handover_frame(const std::string& text);

// Second start: connects to the running copy's socket, up to `tries` times
// `interval_ms` apart, sends the text and waits for the one-byte answer. False when
// no running copy answered.
bool send_handover(const std::string& app_id, const std::string& text, int tries = 50, int interval_ms = 100);

// Running copy: listens on {runtime}/{app_id}.sock on a thread of its own. Every
// accepted connection from our own user id that sends a valid frame within the read
// time-out has its text handed to `receive` (on that thread), then gets the answer
// byte 1. Other connections are closed unanswered. False when listening failed.
bool start_handover_listener(const std::string& app_id, std::function<void(std::string)> receive);

}  // namespace zavrin
