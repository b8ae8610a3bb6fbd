#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace marvokel::config {

// An unbounded channel of empty messages from settings changes to the
// writer thread. Only the count matters, so it is a counter.
class SaveChannel {
 public:
  void send();
  // Ends the channel; the receiver still gets what was sent before.
  void close();

  // Blocks until a message arrives (true) or the channel is closed with
  // nothing waiting (false). Takes every waiting message.
  bool receive();

  // Waits up to `period` for another message; takes every message that is
  // waiting and returns true if one came, false when the period passed
  // quietly or the channel was closed.
  bool receive_within(std::chrono::milliseconds period);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::uint64_t pending_ = 0;
  bool closed_ = false;
};

}  // namespace marvokel::config
