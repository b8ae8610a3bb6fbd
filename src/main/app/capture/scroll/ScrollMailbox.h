#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "app/capture/scroll/ScrollMessages.h"

namespace marvokel::scroll {

// The update queue: one entry per kind. An update whose kind is queued
// replaces that entry's payload where it stands; otherwise it goes to the back.
class ScrollUpdateQueue {
 public:
  void push(ScrollCaptureUpdate update);
  std::optional<ScrollCaptureUpdate> pop();
  bool empty() const { return entries_.empty(); }

 private:
  std::deque<ScrollCaptureUpdate> entries_;
};

// Everything a session receives, from any thread: the event channel, the
// update queue and the worker channel, all unbounded. Every delivery calls
// the waker (under the mailbox's lock, so the waker's target cannot go away
// meanwhile once `close` is what precedes its destruction). After `close`
// deliveries are dropped.
class ScrollMailbox {
 public:
  explicit ScrollMailbox(std::function<void()> waker = {}) : waker_(std::move(waker)) {}

  void set_waker(std::function<void()> waker);

  void send_event(ScrollCaptureEvent event);
  void send_update(ScrollCaptureUpdate update);
  void send_worker(ScrollWorkerMessage message);
  // Drops what is queued and every later delivery.
  void close();
  bool closed() const;

  std::optional<ScrollCaptureEvent> take_event();
  std::optional<ScrollCaptureUpdate> take_update();
  std::optional<ScrollWorkerMessage> take_worker();

 private:
  template <typename Fill>
  void deliver(Fill fill);

  mutable std::mutex mutex_;
  std::function<void()> waker_;                  // guarded by mutex_
  bool closed_ = false;                          // guarded by mutex_
  std::deque<ScrollCaptureEvent> events_;        // guarded by mutex_
  ScrollUpdateQueue updates_;                    // guarded by mutex_
  std::deque<ScrollWorkerMessage> worker_;       // guarded by mutex_
};

}  // namespace marvokel::scroll
