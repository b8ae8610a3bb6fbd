#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>

namespace marvokel::test {

// The Qt application object of a test program, made once and kept until the
// program ends (Qt wants one per process). Gui: a widget application on the
// test display; otherwise a core application.
QCoreApplication& qt_app(bool gui = false);

inline constexpr std::chrono::milliseconds kQtWait{10000};

// Runs the Qt event loop until `condition` holds or `timeout` passes; returns
// whether it holds.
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
