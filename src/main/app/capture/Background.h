#pragma once

#include <utility>

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

// The capture workflow's background executor. Capture jobs block (daemon
// round trips, waits on the capture generations, file I/O), and some wait for
// others: they run on the app's job pool (util/JobPool.h), wide enough that
// waiting jobs never starve the ones they wait for. Results come back to the
// UI thread through QFuture::then with a context object on that thread.
namespace marvokel::capture {

// The app's job pool.
QThreadPool* background_pool();

// Starts `job` on the background pool; its one result is the future's.
template <typename Job>
auto spawn_job(Job&& job) {
  return QtConcurrent::run(background_pool(), std::forward<Job>(job));
}

}  // namespace marvokel::capture
