#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

namespace marvokel::test {

inline constexpr std::chrono::milliseconds kQtWait{10000};

// Runs the Qt event loop of this thread until `condition` holds or `timeout`
// passes; returns whether it holds.
template <typename Condition>
bool run_until(Condition condition, std::chrono::milliseconds timeout = kQtWait) {
  QDeadlineTimer deadline(timeout);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    if (QCoreApplication::instance() == nullptr) {
      // No event loop to turn: look again shortly.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    // A short turn of the event loop: the condition may depend on state that
    // sends Qt no event (another process, an X round trip), so look again soon.
    QEventLoop turn;
    QTimer::singleShot(10, &turn, &QEventLoop::quit);
    turn.exec();
    // Objects deleted later from inside that turn go now, as they would in
    // the outer loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

}  // namespace marvokel::test
