#include "app/capture/scroll/ScrollMailbox.h"

namespace marvokel::scroll {

void ScrollUpdateQueue::push(ScrollCaptureUpdate update) {
  for (auto& entry : entries_) {
    if (entry.index() == update.index()) {
      entry = std::move(update);
      return;
    }
  }
  entries_.push_back(std::move(update));
}

std::optional<ScrollCaptureUpdate> ScrollUpdateQueue::pop() {
  if (entries_.empty()) return std::nullopt;
  ScrollCaptureUpdate front = std::move(entries_.front());
  entries_.pop_front();
  return front;
}

void ScrollMailbox::set_waker(std::function<void()> waker) {
  std::lock_guard lock(mutex_);
  waker_ = std::move(waker);
}

template <typename Fill>
void ScrollMailbox::deliver(Fill fill) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  fill();
  if (waker_) waker_();
}

void ScrollMailbox::send_event(ScrollCaptureEvent event) {
  deliver([&] { events_.push_back(std::move(event)); });
}

void ScrollMailbox::send_update(ScrollCaptureUpdate update) {
  deliver([&] { updates_.push(std::move(update)); });
}

void ScrollMailbox::send_worker(ScrollWorkerMessage message) {
  deliver([&] { worker_.push_back(std::move(message)); });
}

void ScrollMailbox::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  waker_ = {};
  events_.clear();
  updates_ = {};
  worker_.clear();
}

bool ScrollMailbox::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

std::optional<ScrollCaptureEvent> ScrollMailbox::take_event() {
  std::lock_guard lock(mutex_);
  if (events_.empty()) return std::nullopt;
  auto event = std::move(events_.front());
  events_.pop_front();
  return event;
}

std::optional<ScrollCaptureUpdate> ScrollMailbox::take_update() {
  std::lock_guard lock(mutex_);
  return updates_.pop();
}

std::optional<ScrollWorkerMessage> ScrollMailbox::take_worker() {
  std::lock_guard lock(mutex_);
  if (worker_.empty()) return std::nullopt;
  auto message = std::move(worker_.front());
  worker_.pop_front();
  return message;
}

}  // namespace marvokel::scroll
