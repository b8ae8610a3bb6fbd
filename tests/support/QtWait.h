#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>

namespace marvokel::test {

inline constexpr std::chrono::milliseconds kQtWait{10000};

// Runs the Qt event loop of this thread until `condition` holds or `timeout`
// passes; returns whether it holds.
template <typename Condition>
bool run_until(Condition condition, std::chrono::milliseconds timeout = kQtWait) {
  QDeadlineTimer deadline(timeout);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

}  // namespace marvokel::test
