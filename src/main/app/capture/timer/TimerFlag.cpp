#include "app/capture/timer/TimerFlag.h"

#include <atomic>

namespace marvokel::capture {
namespace {

std::atomic<bool>& timer_active() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace

bool timer_capture_active() { return timer_active().load(); }

bool claim_timer_capture() {
  bool expected = false;
  return timer_active().compare_exchange_strong(expected, true);
}

void clear_timer_capture() { timer_active().store(false); }

}  // namespace marvokel::capture
