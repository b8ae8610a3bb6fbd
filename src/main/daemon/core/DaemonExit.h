#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QSocketNotifier;

namespace marvokel::daemon {

// The end of the daemon, however it is asked for ("quit", end of input,
// SIGINT, SIGTERM): the modules first finish what they are writing (a running
// recording's files), then the process ends with status 0. A module that
// takes longer than the time limit is abandoned and the process ends anyway;
// a second SIGINT or SIGTERM ends it at once.
//
// Threads: `begin` and the modules' finishing run on the main thread; the
// time limit is kept by a thread of its own ("daemon-exit"), so that a main
// thread that is stuck cannot hold the process up.
class DaemonExit {
 public:
  static constexpr std::chrono::milliseconds kFinishTimeLimit{5000};

  // `finishModules` asks every module to finish and calls its argument once
  // all have (main thread). `exitProcess` ends the process with a status; it
  // may be called from the time-limit thread.
  DaemonExit(std::function<void(std::function<void()>)> finishModules, std::function<void(int)> exitProcess,
             std::chrono::milliseconds timeLimit = kFinishTimeLimit);
  ~DaemonExit();
  DaemonExit(const DaemonExit&) = delete;
  DaemonExit& operator=(const DaemonExit&) = delete;

  // Main thread. The first call starts the end; later calls do nothing.
  void begin();
  // True once the end has begun (main thread).
  bool begun() const { return begun_; }

  // SIGINT and SIGTERM start the end on the main thread (the Qt event loop
  // must run); a closed output pipe no longer kills the process.
  void watchSignals();

 private:
  void finished();
  void keepTimeLimit();

  std::function<void(std::function<void()>)> finishModules_;
  std::function<void(int)> exitProcess_;
  const std::chrono::milliseconds timeLimit_;
  bool begun_ = false;
  std::unique_ptr<QSocketNotifier> signalNotifier_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;  // guarded by mutex_
  std::thread watchdog_;
};

}  // namespace marvokel::daemon
