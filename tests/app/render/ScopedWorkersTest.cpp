#include "app/render/ScopedWorkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace marvokel::render {
namespace {

TEST(RunChunked, ChunksOfCeilTotalOverParts) {
  struct Case {
    std::size_t total, parts;
    std::vector<std::pair<std::size_t, std::size_t>> chunks;
  };
  const Case cases[] = {
      {100, 3, {{0, 34}, {34, 68}, {68, 100}}},
      {10, 4, {{0, 3}, {3, 6}, {6, 9}, {9, 10}}},
      {9, 4, {{0, 3}, {3, 6}, {6, 9}}},  // ceil(9 / 4) = 3 leaves three chunks
      {5, 0, {{0, 5}}},
      {2, 8, {{0, 1}, {1, 2}}},
      {0, 3, {}},
  };
  for (const auto& c : cases) {
    std::mutex m;
    std::vector<std::pair<std::size_t, std::size_t>> seen;
    run_chunked(c.total, c.parts, [&](std::size_t b, std::size_t e) {
      std::lock_guard lock(m);
      seen.emplace_back(b, e);
    });
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, c.chunks) << c.total << " / " << c.parts;
  }
}

TEST(RunScoped, AWorkerExceptionIsRethrownAfterEveryWorkerFinished) {
  std::atomic<int> finished{0};
  EXPECT_THROW(run_scoped(5,
                          [&](std::size_t i) {
                            if (i == 1) throw std::runtime_error("band failed");
                            ++finished;
                          }),
               std::runtime_error);
  EXPECT_EQ(finished.load(), 4);
}

// Tasks that split their own work again, from several threads at once, as the
// export thread and the window do: every index runs exactly once and no call
// waits for a worker that is itself waiting.
TEST(RunScoped, NestedCallsFromSeveralThreadsEachRunEveryIndexOnce) {
  constexpr std::size_t kCallers = 3, kOuter = 6, kInner = 5, kRounds = 20;
  std::vector<std::atomic<int>> runs(kCallers * kOuter * kInner);
  {
    std::vector<std::jthread> callers;
    for (std::size_t c = 0; c < kCallers; ++c) {
      callers.emplace_back([&, c] {
        for (std::size_t round = 0; round < kRounds; ++round) {
          run_scoped(kOuter, [&](std::size_t o) {
            run_scoped(kInner, [&](std::size_t i) { ++runs[(c * kOuter + o) * kInner + i]; });
          });
        }
      });
    }
  }
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), int(kRounds)) << "index " << i;
}

// Each task off the pool hands part of its work to Qt's global pool and
// waits on a semaphore for it, as QPainter does with a large fill; the caller is a job
// on that pool, which has a single thread. The caller must leave its thread
// to those parts while it waits, or nothing moves.
TEST(RunScoped, ACallerOnQtsPoolLeavesItsThreadToWorkTheTasksQueueThere) {
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(1);
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  (void)QtConcurrent::run([done] {
    run_scoped(4, [](std::size_t) {
      // Like QPainter, a task on the pool itself does the part inline.
      if (QThreadPool::globalInstance()->contains(QThread::currentThread())) return;
      QSemaphore part_done;
      QThreadPool::globalInstance()->start([&part_done] { part_done.release(); });
      part_done.acquire();
    });
    done->set_value();
  });
  EXPECT_EQ(finished.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  pool->setMaxThreadCount(threads);
}

}  // namespace
}  // namespace marvokel::render
