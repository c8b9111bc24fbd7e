/*
 * Launches an already verified installer as the app quits. The path and digest are copied from the
 * updater record under its lock, the file is hashed again with the lock released, and a detached
 * shell helper then gets this process's id and does the waiting, the last check and the run.
 * Nothing here waits for the installer itself.
 */
#include "updater/installer.h"

#include <fmt/format.h>

#include "platform/process.h"
#include "updater/download.h"
#include "updater/record.h"

namespace zavrin {

std::vector<std::string> installer_arguments(bool restart) {
  std::vector<std::string> args = {"--updated", "/S"};
  if (restart) args.push_back("--force-run");
  return args;
}

std::vector<std::string> installer_helper_argv(std::uint32_t pid, const std::filesystem::path& installer,
                                               const std::string& sha512_hex, const std::vector<std::string>& args) {
  // The checks and the run go through descriptor 3, so the file checked just
  // before the start is the file that starts, however long the wait was.
  static const char* script =
      "pid=$1; sum=$2; f=$3; shift 3; n=0; "
      "while kill -0 \"$pid\" 2>/dev/null && [ \"$n\" -lt 600 ]; do sleep 0.1; n=$((n+1)); done; "
      "exec 3< \"$f\" || exit 1; "
      "[ -f /dev/fd/3 ] && [ \"$(stat -L -c %u /dev/fd/3)\" = \"$(id -u)\" ] || exit 1; "
      "[ \"$(sha512sum < /dev/fd/3 | cut -d' ' -f1)\" = \"$sum\" ] || exit 1; "
      "/dev/fd/3 \"$@\"; rc=$?; exec 3<&-; rm -f -- \"$f\"; exit $rc";
  // The word after the script becomes $0, so the pid is $1, the digest $2 and the path $3. After
  // the script's `shift 3` only the installer's own arguments are left in "$@", so this order must
  // match the script.
  std::vector<std::string> argv = {"/bin/sh", "-c", script, "zavrin-update", std::to_string(pid), sha512_hex,
                                   installer.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

bool start_installer(bool restart) {
  std::filesystem::path path;
  std::string expected;
  {
    std::lock_guard lock(updater_mutex());
    auto& u = updater_slot();
    if (!u || !u->install_on_quit) return false;
    // Cleared before the checks below, so one request leads to one attempt even when that attempt
    // fails.
    u->install_on_quit = false;
    // Only a ready update is installed.
    if (!u->installer_path || !std::holds_alternative<UpdateReady>(u->state)) return false;
    path = *u->installer_path;
    expected = u->installer_sha512;
  }
  const auto args = installer_arguments(restart);
  std::string joined;
  for (const auto& a : args) joined += (joined.empty() ? "" : " ") + a;
  log_update(fmt::format("installing {} {} when the app quits", path.string(), joined));

  // The file that runs must be the one that was verified.
  auto digest = file_sha512_base64(path);
  if (!digest.ok() || *digest != expected) {
    log_update(fmt::format("couldn’t start the installer: {}",
                           digest.ok() ? std::string("it changed after it was checked") : digest.error()));
    return false;
  }
  // sha512sum prints hexadecimal while the record holds Base64: the same 64 bytes are 88
  // characters there and 128 digits here.
  auto hex = sha512_hex_from_base64(expected);
  if (!hex) {
    log_update("couldn’t start the installer: its digest is not Base64 SHA-512");
    return false;
  }
  // True only says that the helper is running; what the helper finds after this process has ended
  // is not reported back.
  if (!start_detached(installer_helper_argv(current_process_id(), path, *hex, args))) {
    log_update("couldn’t start the installer: the helper process did not start");
    return false;
  }
  return true;
}

}  // namespace zavrin
