#include "platform/poison_mutex.h"

#include "platform/fatal_error.h"

namespace zavrin {

void PoisonMutex::lock() {
  m_.lock();
  if (poisoned_.load()) {
    m_.unlock();
    raise_fatal_error(FatalError{"a lock was taken after a thread failed while holding it", __FILE__, __LINE__});
  }
  taken();
}

void PoisonMutex::acquire() {
  m_.lock();
  taken();
}

bool PoisonMutex::try_acquire() {
  if (!m_.try_lock()) return false;
  taken();
  return true;
}

bool PoisonMutex::try_acquire_for(std::chrono::milliseconds bound) {
  if (!m_.try_lock_for(bound)) return false;
  taken();
  return true;
}

void PoisonMutex::taken() {
  holder_.store(std::this_thread::get_id());
  watch_ = FailureWatch{};
}

void PoisonMutex::unlock() {
  // Left by a failure unwinding the holder (it ends by a fatal error, or what
  // escaped is caught far above): what the mutex guards may be half changed.
  if (watch_.failing()) poisoned_.store(true);
  holder_.store(std::thread::id{});
  m_.unlock();
}

}  // namespace zavrin
