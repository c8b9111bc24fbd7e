#pragma once
// The process-wide updater: its state, the notices waiting for the user, the
// verified installer, and the operations the shell drives it with. Everything
// here may be called from any thread; one mutex guards the record.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zavrin {

struct UpdateIdle {};
struct UpdateChecking {};
struct UpdateDownloading {
  std::string version;
};
struct UpdateReady {
  std::string version;
};
using UpdateState = std::variant<UpdateIdle, UpdateChecking, UpdateDownloading, UpdateReady>;

enum class UpdateNoticeKind { Info, Problem, ReadyToInstall };

struct UpdateNotice {
  UpdateNoticeKind kind = UpdateNoticeKind::Info;
  std::string title;    // Info, Problem
  std::string body;     // Info, Problem
  std::string version;  // ReadyToInstall
  static UpdateNotice info(std::string title, std::string body) {
    return {UpdateNoticeKind::Info, std::move(title), std::move(body), {}};
  }
  static UpdateNotice problem(std::string title, std::string body) {
    return {UpdateNoticeKind::Problem, std::move(title), std::move(body), {}};
  }
  static UpdateNotice ready(std::string version) {
    return {UpdateNoticeKind::ReadyToInstall, {}, {}, std::move(version)};
  }
  bool operator==(const UpdateNotice&) const = default;
};

// Called after a notice was queued; must not take the updater lock.
using UpdateWake = std::function<void()>;

// Builds the record (feed base from ZAVRIN_UPDATE_TEST_FEED or the build's feed;
// none in a build without an update key) and starts the "update-cleanup" and
// "updates" threads.
void start_updater(UpdateWake wake);

// Queues a notice and wakes the UI; dropped when the updater never started.
void push_update_notice(UpdateNotice notice);
// Queues ReadyToInstall when an update is ready and the user asked or it was not offered yet.
void offer_install();
// Body of the "update-check" thread: one feed check.
void update_check_thread();
// Hands the verified installer to a helper that starts it once this process ended.
bool start_installer(bool restart);

// What the shell reads and changes for "Check for Updates…" and the notices.
struct UpdaterView {
  bool present = false;  // false until start_updater ran
  UpdateState state;
  bool has_feed = false;
};
UpdaterView updater_view();
// Sets the user-asked flag (in Idle, Checking and Ready); false when absent.
bool set_update_user_asked();
// "Check for Updates…", decided under one hold of the lock: Off without a feed (the
// record is set up empty first when the updater never started, so the notice the
// caller queues is kept), Start in Idle, Running while checking, Downloading, Ready.
// The user-asked flag is set in Idle, Checking and Ready. The caller queues notices
// and starts the check after the lock is let go.
enum class UserUpdateCheck { Off, Start, Running, Downloading, Ready };
UserUpdateCheck begin_user_update_check();
// Takes every queued notice at once, leaving the queue empty.
std::vector<UpdateNotice> take_update_notices();
// After "What’s New": the next check offers the ready update again.
void clear_ready_offered();

// The installer's file name suffix on this platform (the feed's ".exe" here).
inline constexpr const char* installer_suffix = ".run";

}  // namespace zavrin
