/*
 * Supplies the real clock and system facts to Diagnostics and guards its state. A method makes a
 * DiagLock, asks it for state() and gives up when that is nullptr, so calls before start or after
 * poisoning do no harm to the record.
 */
#include "diag/state.h"

#include <chrono>

#include "util/build_settings.h"

namespace zavrin {

std::uint64_t system_now_ticks() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
  // Nanoseconds divided by 100 are ticks: one second after 1970 is 10000000, giving
  // 116444736010000000. A clock set before 1970 is subtracted instead, and the min stops at 0
  // rather than wrapping.
  if (ticks < 0) return kUnixEpochTicks - std::min<std::uint64_t>(kUnixEpochTicks, static_cast<std::uint64_t>(-ticks));
  return kUnixEpochTicks + static_cast<std::uint64_t>(ticks);
}

DiagServices system_services() {
  DiagServices s;
  s.now = system_now_ticks;
  s.env = system_env();
  s.run = system_process_runner();
  s.os_text = [] { return os_description(); };
  s.downloads = [] { return downloads_folder(); };
  s.processor = [] { return processor_description(); };
  s.cores = [] { return logical_processor_count(); };
  s.memory_bytes = [] { return physical_memory_bytes(); };
  s.pid = [] { return current_process_id(); };
  s.system_names = [] {
    std::vector<std::string> names;
    std::string host = computer_name();
    if (!host.empty()) names.push_back(host);
    for (auto& n : user_names()) names.push_back(n);
    return names;
  };
  s.support_email = build::support_email;
  return s;
}

DiagLock::DiagLock(Diagnostics& d, Mode mode) : d_(d) {
  // This thread already holds it: taking it again would never return (and trying
  // it again is undefined), so the caller goes without.
  if (d_.mu_.held_here()) {
    // A bounded request from the thread that already holds the lock also poisons it, so state()
    // gives nullptr from then on.
    if (mode == Mode::Bounded) d_.mu_.poison();
    return;
  }
  // Wait ends with the lock held; Try and Bounded may not, so callers must check owns() or
  // state().
  switch (mode) {
    case Mode::Wait:
      d_.mu_.acquire();
      owns_ = true;
      break;
    case Mode::Try:
      owns_ = d_.mu_.try_acquire();
      break;
    case Mode::Bounded:
      owns_ = d_.mu_.try_acquire_for(std::chrono::seconds(2));
      break;
  }
}

DiagLock::~DiagLock() {
  // A nested DiagLock that went without must not release the outer one's lock.
  if (owns_) d_.mu_.unlock();
}

// The pointer is good only while this DiagLock lives, since another thread may change the state
// afterwards.
DiagState* DiagLock::state() {
  if (!owns_ || d_.mu_.poisoned() || !d_.state_) return nullptr;
  return &*d_.state_;
}

Diagnostics::Diagnostics(DiagServices services) : services_(std::move(services)) {}

std::filesystem::path Diagnostics::folder() {
  DiagLock lock(*this, DiagLock::Mode::Wait);
  if (DiagState* s = lock.state()) return s->dir;
  return {};
}

Diagnostics& diagnostics() {
  // Never destroyed: detached threads may still log while the process ends.
  static Diagnostics* d = new Diagnostics(system_services());
  return *d;
}

}  // namespace zavrin
