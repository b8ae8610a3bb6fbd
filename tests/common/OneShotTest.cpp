#include "common/thread/OneShot.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace marvokel::thread {
namespace {

TEST(OneShot, TheCallbackLearnsWhetherTheSenderFiredOrWasDropped) {
  {
    auto [sender, receiver] = make_one_shot();
    std::vector<OneShotOutcome> seen;
    receiver.on_complete([&](OneShotOutcome outcome) { seen.push_back(outcome); });
    EXPECT_TRUE(seen.empty()) << "nothing before the sender acts";
    sender.fire();
    EXPECT_EQ(seen, std::vector{OneShotOutcome::fired});
  }
  {
    std::vector<OneShotOutcome> seen;
    auto [sender, receiver] = make_one_shot();
    receiver.on_complete([&](OneShotOutcome outcome) { seen.push_back(outcome); });
    { OneShotSender dropped = std::move(sender); }
    EXPECT_EQ(seen, std::vector{OneShotOutcome::closed});
  }
}

TEST(OneShot, ACallbackRegisteredAfterCompletionRunsAtOnceAndOnlyOnce) {
  auto [sender, receiver] = make_one_shot();
  sender.fire();
  sender.fire();  // used up: no second outcome
  EXPECT_EQ(receiver.outcome(), OneShotOutcome::fired);
  int calls = 0;
  receiver.on_complete([&](OneShotOutcome outcome) {
    ++calls;
    EXPECT_EQ(outcome, OneShotOutcome::fired);
  });
  EXPECT_EQ(calls, 1);
}

TEST(OneShot, FiringOnAnotherThreadReachesTheCallbackThere) {
  auto [sender, receiver] = make_one_shot();
  std::optional<std::thread::id> ran_on;
  receiver.on_complete([&](OneShotOutcome) { ran_on = std::this_thread::get_id(); });
  std::thread worker([s = std::move(sender)]() mutable { s.fire(); });
  const auto worker_id = worker.get_id();
  worker.join();
  EXPECT_EQ(ran_on, worker_id);
}

TEST(OneShot, AMovedFromSenderNeitherFiresNorCloses) {
  auto [sender, receiver] = make_one_shot();
  OneShotSender kept = std::move(sender);
  sender.fire();  // moved-from: no effect
  EXPECT_EQ(receiver.outcome(), std::nullopt);
  kept.fire();
  EXPECT_EQ(receiver.outcome(), OneShotOutcome::fired);
}

}  // namespace
}  // namespace marvokel::thread
