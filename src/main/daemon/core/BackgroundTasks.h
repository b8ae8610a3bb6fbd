#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace marvokel::daemon {

// Slow work of one module on the shared thread pool. Dropping it waits for
// every job it started, so a job may use its module to the end.
// `start` is called on the main thread; the jobs run on pool threads.
class BackgroundTasks {
 public:
  BackgroundTasks() = default;
  ~BackgroundTasks();
  BackgroundTasks(const BackgroundTasks&) = delete;
  BackgroundTasks& operator=(const BackgroundTasks&) = delete;

  void start(std::function<void()> job);
  // No job is running.
  bool idle();

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;  // guarded by mutex_
};

}  // namespace marvokel::daemon
