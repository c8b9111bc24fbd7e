/*
 * Keeps the single updater record behind one mutex and runs the two background threads that work
 * with it. start_updater fills the slot before it starts the threads; after that the state, the
 * flags and the notice queue change only under the lock, in short steps. Code that wants to queue
 * a notice first leaves its own locked block, because push_update_notice takes the same lock. With
 * an empty slot most operations do nothing or return a default, while begin_user_update_check
 * creates a record.
 */
#include "updater/record.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <system_error>

#include "diag/note.h"
#include "platform/thread.h"
#include "util/build_settings.h"
#include "product/product.h"
#include "updater/feed.h"

namespace zavrin {

// A function-local static is built on first use, so the order in which source files are
// initialized does not matter.
PoisonMutex& updater_mutex() {
  static PoisonMutex m;
  return m;
}

std::optional<Updater>& updater_slot() {
  static std::optional<Updater> slot;
  return slot;
}

namespace {
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<std::string> test_feed_base(const std::optional<std::string>& value) {
  static const std::string prefix = "http://127.0.0.1:";
  if (!value) return std::nullopt;
  const std::string& v = *value;
  if (v.size() < 19 || v.compare(0, prefix.size(), prefix) != 0 || v.back() != '/') return std::nullopt;
  for (std::size_t i = prefix.size(); i + 1 < v.size(); ++i) {
    if (!is_ascii_digit(v[i])) return std::nullopt;
  }
  return v;
}

std::optional<std::string> default_feed_base() {
  std::string base = build::update_feed;
  if (base.empty()) return std::nullopt;
  if (base.back() != '/') base += '/';
  return base;
}

std::optional<std::string> chosen_feed_base(const std::optional<std::string>& test_feed,
                                            const std::string& public_key) {
  // Tested before the test feed, so even a test feed cannot turn updates on in a build without a
  // key.
  if (public_key.empty()) return std::nullopt;
  auto base = test_feed_base(test_feed);
  if (!base) base = default_feed_base();
  return base;
}

void init_updater_record(UpdateWake wake, std::optional<std::string> feed_base,
                         std::filesystem::path updates_dir, std::string public_key) {
  std::lock_guard lock(updater_mutex());
  Updater u;
  u.feed_base = std::move(feed_base);
  u.wake = std::move(wake);
  u.updates_dir = std::move(updates_dir);
  u.public_key = std::move(public_key);
  updater_slot() = std::move(u);
}

std::string update_public_key() {
  std::lock_guard lock(updater_mutex());
  return updater_slot() ? updater_slot()->public_key : std::string();
}

std::filesystem::path updates_folder() {
  std::lock_guard lock(updater_mutex());
  if (updater_slot()) return updater_slot()->updates_dir;
  return app_data_dir() / "Updates";
}

void log_update(const std::string& text) { note("update: " + text); }

UpdateNotice cant_check_notice() {
  return UpdateNotice::problem("Zavrin can’t check for updates right now.",
                               "Check your internet connection and try again later.");
}

void push_update_notice(UpdateNotice notice) {
  std::lock_guard lock(updater_mutex());
  auto& u = updater_slot();
  if (!u) return;
  u->notices.push_back(std::move(notice));
  // Runs with the lock still held, so the callback can only signal another thread to collect the
  // notices; calling take_update_notices from here would ask for the same lock again.
  if (u->wake) u->wake();
}

void offer_install() {
  bool show = false;
  std::string version;
  {
    std::lock_guard lock(updater_mutex());
    auto& u = updater_slot();
    if (!u) return;
    // A ready update is offered once by itself, and again whenever the user asked. Both flags are
    // settled in the same hold of the lock, so two calls at once do not both count as the first
    // offer.
    show = u->user_asked || !u->ready_offered;
    u->user_asked = false;
    u->ready_offered = true;
    if (auto* r = std::get_if<UpdateReady>(&u->state)) version = r->version;
  }
  if (show && !version.empty()) push_update_notice(UpdateNotice::ready(version));
}

void fail_update_check() {
  bool asked = false;
  {
    std::lock_guard lock(updater_mutex());
    auto& u = updater_slot();
    if (u) {
      // A ready update survives a failed later check: its installer is already verified and can
      // still be installed.
      if (!std::holds_alternative<UpdateReady>(u->state)) u->state = UpdateIdle{};
      asked = u->user_asked;
      u->user_asked = false;
    }
  }
  // A background check fails silently; only a user who asked is told.
  if (asked) push_update_notice(cant_check_notice());
}

// The result tells the caller whether the user was waiting, and clears that flag so the question
// is answered once. No value means there is no record, which differs from false.
std::optional<bool> set_update_downloading(const std::string& version) {
  std::lock_guard lock(updater_mutex());
  auto& u = updater_slot();
  if (!u) return std::nullopt;
  u->state = UpdateDownloading{version};
  bool asked = u->user_asked;
  u->user_asked = false;
  return asked;
}

std::optional<bool> reset_update_idle() {
  std::lock_guard lock(updater_mutex());
  auto& u = updater_slot();
  if (!u) return std::nullopt;
  u->state = UpdateIdle{};
  bool asked = u->user_asked;
  u->user_asked = false;
  return asked;
}

void set_update_ready(std::filesystem::path installer, const std::string& version, std::string sha512) {
  std::lock_guard lock(updater_mutex());
  auto& u = updater_slot();
  if (!u) return;
  // State, path, digest and flag change in one hold of the lock, so start_installer cannot pair a
  // new path with an old digest.
  u->state = UpdateReady{version};
  u->installer_path = std::move(installer);
  u->installer_sha512 = std::move(sha512);
  u->install_on_quit = true;
}

UpdaterView updater_view() {
  std::lock_guard lock(updater_mutex());
  UpdaterView v;
  auto& u = updater_slot();
  if (!u) return v;
  v.present = true;
  v.state = u->state;
  v.has_feed = u->feed_base.has_value();
  return v;
}

bool set_update_user_asked() {
  std::lock_guard lock(updater_mutex());
  auto& u = updater_slot();
  if (!u) return false;
  if (!std::holds_alternative<UpdateDownloading>(u->state)) u->user_asked = true;
  return true;
}

UserUpdateCheck begin_user_update_check() {
  std::lock_guard lock(updater_mutex());
  auto& u = updater_slot();
  // The new record has no feed, so the next line returns Off; its purpose is to give
  // push_update_notice a queue to put the caller's notice in.
  if (!u) u = Updater{};
  if (!u->feed_base) return UserUpdateCheck::Off;
  if (std::holds_alternative<UpdateDownloading>(u->state)) return UserUpdateCheck::Downloading;
  u->user_asked = true;
  if (std::holds_alternative<UpdateIdle>(u->state)) return UserUpdateCheck::Start;
  if (std::holds_alternative<UpdateChecking>(u->state)) return UserUpdateCheck::Running;
  return UserUpdateCheck::Ready;
}

std::vector<UpdateNotice> take_update_notices() {
  std::lock_guard lock(updater_mutex());
  auto& u = updater_slot();
  if (!u) return {};
  return std::exchange(u->notices, {});
}

void clear_ready_offered() {
  std::lock_guard lock(updater_mutex());
  if (auto& u = updater_slot()) u->ready_offered = false;
}

void clean_update_folder_now() {
  std::filesystem::path dir;
  std::error_code ec;
  bool attempted = false;
  {
    std::lock_guard lock(updater_mutex());
    auto& u = updater_slot();
    if (!u) return;
    dir = u->updates_dir;
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // and can be removed.
    if (!std::filesystem::exists(std::filesystem::symlink_status(dir, ec))) return;
    // The folder goes only when nothing refers to it. The lock is kept during the removal, so the
    // state cannot leave Idle while files are being deleted.
    if (std::holds_alternative<UpdateIdle>(u->state) && !u->installer_path && !u->install_on_quit) {
      attempted = true;
      std::filesystem::remove_all(dir, ec);
    }
  }
  if (!attempted) return;
  if (ec) {
    log_update("the last update's installer stays for now: " + ec.message());
  } else {
    log_update("removed the last update's installer");
  }
}

void start_updater(UpdateWake wake) {
  std::optional<std::string> env;
  if (const char* v = std::getenv("ZAVRIN_UPDATE_TEST_FEED")) env = std::string(v);
  const std::string key = build::update_public_key;
  init_updater_record(std::move(wake), chosen_feed_base(env, key), app_data_dir() / "Updates", key);

  // Runs once, well after the first feed check at 3 s. If that check has led to a download or a
  // ready update by then, the folder is left alone.
  start_named_thread("update-cleanup", [] {
    std::this_thread::sleep_for(std::chrono::seconds(20));
    clean_update_folder_now();
  });
  start_named_thread("updates", [] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    for (;;) {
      bool idle = false;
      {
        std::lock_guard lock(updater_mutex());
        // In the other states the round is skipped and the next look comes 6 hours later. The lock
        // is let go before the check starts.
        idle = updater_slot() && std::holds_alternative<UpdateIdle>(updater_slot()->state);
      }
      if (idle) check_for_update();
      std::this_thread::sleep_for(std::chrono::hours(6));
    }
  });
}

void update_check_thread() { check_for_update(); }

}  // namespace zavrin
