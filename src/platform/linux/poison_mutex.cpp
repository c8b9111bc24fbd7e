#include "platform/poison_mutex.h"

#include "platform/fatal_error.h"

namespace zavrin {

void PoisonMutex::lock() {
  m_.lock();
  if (poisoned_.load()) {
    m_.unlock();
    raise_fatal_error(FatalError{"a lock was taken after a thread failed while holding it", __FILE__, __LINE__});
  }
  watch_ = FailureWatch{};
}

void PoisonMutex::unlock() {
  if (watch_.failing()) poisoned_.store(true);
  m_.unlock();
}

}  // namespace zavrin
