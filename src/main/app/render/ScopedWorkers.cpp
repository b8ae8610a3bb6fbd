#include "app/render/ScopedWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <QThread>
#include <QThreadPool>

namespace marvokel::render {
namespace {

// One run_scoped call. Indices are handed out under the pool's lock, and the
// caller takes its batch off the queue before it returns, so no worker ever
// sees a batch whose caller has left.
struct Batch {
  const std::function<void(std::size_t)>* task = nullptr;
  std::size_t count = 0;
  std::size_t next = 0;      // first index not handed out
  std::size_t finished = 0;  // tasks that have returned or thrown
  std::vector<std::exception_ptr> errors{};
  std::condition_variable all_finished{};
};

// Long-lived threads shared by every call: one fewer than the cores, as the
// caller works too. Made on first use, so a process that never splits work
// never starts them.
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads) {
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
  }

  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_ready_.notify_all();
    // jthreads join here.
  }

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void run(Batch& batch) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(&batch);
    }
    if (batch.count > 2) {
      work_ready_.notify_all();
    } else {
      work_ready_.notify_one();
    }
    std::unique_lock lock(mutex_);
    while (batch.next < batch.count) {
      const std::size_t index = batch.next++;
      if (batch.next == batch.count) retire(batch);
      run_one(batch, index, lock);
    }
    retire(batch);
    // A caller on Qt's global pool gives its slot back while it waits: the
    // tasks' painting may queue parts of a large fill on that pool and wait
    // for them, and with as few pool threads as cores (two, say) every one
    // could be such a waiting caller.
    QThreadPool* qt_pool = QThreadPool::globalInstance();
    const bool on_qt_pool = qt_pool && qt_pool->contains(QThread::currentThread());
    if (on_qt_pool) qt_pool->releaseThread();
    batch.all_finished.wait(lock, [&] { return batch.finished == batch.count; });
    if (on_qt_pool) qt_pool->reserveThread();
  }

 private:
  // Under the lock: the batch leaves the queue (no-op when it already has).
  void retire(Batch& batch) {
    const auto it = std::find(queue_.begin(), queue_.end(), &batch);
    if (it != queue_.end()) queue_.erase(it);
  }

  // Runs one task with the lock released; counts it under the lock again.
  static void run_one(Batch& batch, std::size_t index, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    try {
      (*batch.task)(index);
    } catch (...) {
      batch.errors[index] = std::current_exception();
    }
    lock.lock();
    if (++batch.finished == batch.count) batch.all_finished.notify_all();
  }

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      Batch& batch = *queue_.front();
      const std::size_t index = batch.next++;
      if (batch.next == batch.count) retire(batch);
      run_one(batch, index, lock);
    }
  }

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::deque<Batch*> queue_;  // batches with indices not yet handed out
  bool stopping_ = false;
  std::vector<std::jthread> workers_;  // last: they stop before the rest goes
};

WorkerPool& shared_pool() {
  static WorkerPool pool(available_cores() - 1);
  return pool;
}

}  // namespace

std::size_t available_cores() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

void run_scoped(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  Batch batch;
  batch.task = &task;
  batch.count = count;
  batch.errors.resize(count);
  if (count == 1 || available_cores() == 1) {
    for (std::size_t i = 0; i < count; ++i) {
      try {
        task(i);
      } catch (...) {
        batch.errors[i] = std::current_exception();
      }
    }
  } else {
    shared_pool().run(batch);
  }
  for (auto& error : batch.errors) {
    if (error) std::rethrow_exception(error);
  }
}

void run_chunked(std::size_t total, std::size_t parts,
                 const std::function<void(std::size_t, std::size_t)>& body) {
  if (total == 0) return;
  parts = std::clamp<std::size_t>(parts, 1, total);
  const std::size_t chunk = (total + parts - 1) / parts;
  const std::size_t count = (total + chunk - 1) / chunk;
  run_scoped(count, [&](std::size_t i) {
    const std::size_t begin = i * chunk;
    body(begin, std::min(total, begin + chunk));
  });
}

}  // namespace marvokel::render
