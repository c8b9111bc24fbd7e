#pragma once
// The handle through which any thread posts a UserEvent to the event loop. Copies
// share one unbounded first-in first-out queue; a send never blocks: it appends the
// event and wakes the loop. Once the loop has ended every send fails and hands the
// event back, and the poster simply drops it.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "platform/result.h"

namespace zavrin {

struct UserEvent;  // app/events.h
struct EventChannel;

class EventSender {
 public:
  // A sender connected to nothing: every send fails.
  EventSender() = default;

  // A new channel. `wake` is called after every event put on the queue (from the
  // sending thread) and must not block; it returns false when it could not wake
  // the loop (the event stays queued and is taken at the next wake-up).
  static EventSender make_channel(std::function<bool()> wake);

  // Appends the event and wakes the loop; fails, giving the event back, once the
  // loop has ended (or for a sender connected to nothing).
  Status<UserEvent> send(UserEvent event) const;

  // Loop side: the oldest queued event, if any.
  std::optional<UserEvent> take() const;
  // Loop side: the loop has ended. Later sends fail; queued events are dropped.
  void close() const;
  bool closed() const;
  std::size_t pending() const;

 private:
  std::shared_ptr<EventChannel> channel_;
};

}  // namespace zavrin
