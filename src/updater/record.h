#pragma once
// The updater record and the operations the feed check and the download use.
// Internal to the updater (and its tests); the shell uses updater.h.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/poison_mutex.h"
#include "updater/updater.h"

namespace zavrin {

struct Updater {
  UpdateState state = UpdateIdle{};
  std::vector<UpdateNotice> notices;
  std::optional<std::filesystem::path> installer_path;
  std::optional<std::string> feed_base;
  UpdateWake wake;
  bool user_asked = false;
  bool ready_offered = false;
  bool install_on_quit = false;
  // The Base64 SHA-512 the ready installer was verified against; checked again
  // right before it is started.
  std::string installer_sha512;
  // "Updates" inside the app-data folder.
  std::filesystem::path updates_dir;
  // The Ed25519 key (32 bytes in hexadecimal) that signs the feed and the installer; empty: no
  // update can be verified, so none is installed.
  std::string public_key;
};

// The lock and the slot; the slot is empty until the updater is set up. A thread
// that fails while holding the lock poisons it: later takers end by a fatal error.
PoisonMutex& updater_mutex();
std::optional<Updater>& updater_slot();

// The feed base that ZAVRIN_UPDATE_TEST_FEED names, when its value has the one
// accepted form "http://127.0.0.1:{digits}/".
std::optional<std::string> test_feed_base(const std::optional<std::string>& value);
// The feed base used when no test feed is set: the build's feed, or none.
std::optional<std::string> default_feed_base();
// The feed base a start uses: the test feed, else the build's; none at all in a
// build without an update key, since nothing it found could be installed.
std::optional<std::string> chosen_feed_base(const std::optional<std::string>& test_feed,
                                            const std::string& public_key);

// Sets up the record without starting threads (start_updater adds them).
void init_updater_record(UpdateWake wake, std::optional<std::string> feed_base,
                         std::filesystem::path updates_dir, std::string public_key = {});

// The record's update key (empty when the updater is absent).
std::string update_public_key();

void log_update(const std::string& text);
UpdateNotice cant_check_notice();
void fail_update_check();
std::optional<bool> set_update_downloading(const std::string& version);
std::optional<bool> reset_update_idle();
void set_update_ready(std::filesystem::path installer, const std::string& version, std::string sha512);
void clean_update_folder_now();
std::filesystem::path updates_folder();

}  // namespace zavrin
