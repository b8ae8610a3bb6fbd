#include "common/thread/SerialQueue.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace marvokel::thread {
namespace {

TEST(SerialQueue, RunsItemsOneAtATimeInOrderOnItsNamedThread) {
  std::vector<int> order;  // touched only on the queue's thread, read after sync
  std::atomic<int> running{0};
  bool overlapped = false;
  char name[16] = {};
  {
    SerialQueue queue("a-very-long-queue-name");
    for (int i = 0; i < 200; ++i) {
      queue.async([&, i] {
        if (running.fetch_add(1) != 0) overlapped = true;
        order.push_back(i);
        running.fetch_sub(1);
      });
    }
    queue.sync([&] { pthread_getname_np(pthread_self(), name, sizeof name); });
    ASSERT_EQ(order.size(), 200u);
  }
  EXPECT_FALSE(overlapped);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
  EXPECT_STREQ(name, "a-very-long-que");
}

TEST(SerialQueue, SyncFromItsOwnThreadRunsAtOnceAndDroppingRunsWhatIsQueued) {
  int ran = 0;
  {
    SerialQueue queue("q");
    queue.sync([&] {
      // Waiting on itself would never end: the nested call runs inline.
      queue.sync([&] { ++ran; });
      EXPECT_TRUE(queue.isCurrent());
    });
    EXPECT_FALSE(queue.isCurrent());
    for (int i = 0; i < 10; ++i) queue.async([&] { ++ran; });
  }
  EXPECT_EQ(ran, 11);
}

TEST(SerialQueue, TheLastOwnerMayLetGoFromInsideAnItem) {
  struct Owner {
    SerialQueue queue{"owner"};
  };
  auto owner = std::make_shared<Owner>();
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::weak_ptr<Owner> weak = owner;
  owner->queue.async([&, keep = owner]() mutable {
    keep.reset();  // the queue is destroyed on its own thread here
    std::lock_guard lock(mutex);
    done = true;
    changed.notify_all();
  });
  owner.reset();
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return done; }));
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace marvokel::thread
