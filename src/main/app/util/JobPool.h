#pragma once

#include <utility>

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

// The app's pool for background jobs. A job here may wait: on a child
// process, the daemon, the network, a dialog's answer or another job. The
// pool is wide and makes threads as they are needed, so a waiting job never
// holds back another. Jobs never go to Qt's global pool: Qt splits large
// image scaling and conversion over that pool and waits for the parts, the
// UI thread's painting included, so one job waiting there (one thread per
// core) would stop the window from answering.
namespace marvokel::util {

inline constexpr int kJobPoolThreads = 64;

// Made on first use, never destroyed (jobs may still run at exit).
QThreadPool* job_pool();

// Starts `job` on the job pool; its one result is the future's.
template <typename Job>
auto run_job(Job&& job) {
  return QtConcurrent::run(job_pool(), std::forward<Job>(job));
}

}  // namespace marvokel::util
