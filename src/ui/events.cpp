/*
 * Passes events between threads through a mutex-guarded queue, oldest first. A send queues the
 * event and then calls the wake callback, and the receiving loop takes events one at a time until
 * closing discards the rest. The bind functions wrap a sender or post function into the callbacks
 * that background work reports through.
 */
#include "ui/events.h"

#include <deque>
#include <mutex>

namespace zavrin {

// The lock guards the queue and the closed flag. The wake callback is read without it, so it must
// not change once the sender is shared.
struct EventChannel {
  std::mutex lock;
  std::deque<UserEvent> queue;
  bool closed = false;
  std::function<bool()> wake;
};

EventSender EventSender::make_channel(std::function<bool()> wake) {
  EventSender s;
  s.channel_ = std::make_shared<EventChannel>();
  s.channel_->wake = std::move(wake);
  return s;
}

Status<UserEvent> EventSender::send(UserEvent event) const {
  // A failed send hands the event back inside the error, so the caller still owns what it carries.
  if (!channel_) return err(std::move(event));
  {
    std::lock_guard<std::mutex> g(channel_->lock);
    if (channel_->closed) return err(std::move(event));
    channel_->queue.push_back(std::move(event));
  }
  // A wake-up that cannot be posted leaves the event queued: the next wake-up of the
  // loop takes it, so nothing is lost and the sender never blocks.
  if (channel_->wake) channel_->wake();
  return Ok{};
}

std::optional<UserEvent> EventSender::take() const {
  if (!channel_) return std::nullopt;
  std::lock_guard<std::mutex> g(channel_->lock);
  if (channel_->queue.empty()) return std::nullopt;
  UserEvent e = std::move(channel_->queue.front());
  channel_->queue.pop_front();
  return e;
}

void EventSender::close() const {
  if (!channel_) return;
  std::deque<UserEvent> dropped;
  {
    std::lock_guard<std::mutex> g(channel_->lock);
    // Closing and emptying under one lock means no send can slip an event in between; later sends
    // see the flag and fail.
    channel_->closed = true;
    dropped.swap(channel_->queue);
  }
  // `dropped` releases the queued events here, outside the lock.
}

bool EventSender::closed() const {
  if (!channel_) return true;
  std::lock_guard<std::mutex> g(channel_->lock);
  return channel_->closed;
}

std::size_t EventSender::pending() const {
  if (!channel_) return 0;
  std::lock_guard<std::mutex> g(channel_->lock);
  // Other threads may send or take right after the lock is released, so the count is only a
  // snapshot.
  return channel_->queue.size();
}

IntakePoster bind_intake_poster(EventPost post) {
  return [post = std::move(post)](IntakeResult&& result, bool add) {
    return post(UserEvent::ReleaseRead{std::move(result), add});
  };
}

SaveSink bind_save_sink(EventPost post, std::uint64_t save_id) {
  SaveSink sink;
  // Both callbacks hold their own copy of the post function and stamp the save's id on each event,
  // which tells one save's reports from another's.
  sink.progress = [post, save_id](SaveProgress p) { return post(UserEvent::SaveProgress{p.saved, p.total, save_id}); };
  sink.finished = [post, save_id](SaveFinished f) {
    return post(UserEvent::SaveFinished{std::move(f.results), save_id});
  };
  return sink;
}

std::function<bool(std::unique_ptr<FontCollection>)> bind_fonts_ready(EventSender sender) {
  return [sender = std::move(sender)](std::unique_ptr<FontCollection> fonts) {
    return sender.send(UserEvent::FontsReady{std::move(fonts)}).ok();
  };
}

std::function<void()> bind_update_wake(EventSender sender) {
  return [sender = std::move(sender)]() { (void)sender.send(UserEvent::UpdateDialogs{}); };
}

}  // namespace zavrin
