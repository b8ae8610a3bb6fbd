#include "common/thread/Channel.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace marvokel::thread {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(Channel, DeliversInOrderAndClosesOnlyWhenEverySenderIsGone) {
  auto [tx, rx] = make_channel<int>(0);
  {
    Sender<int> copy = tx;
    ASSERT_TRUE(tx.send(1));
    ASSERT_TRUE(copy.send(2));
  }
  EXPECT_EQ(rx.try_recv().value(), 1);
  EXPECT_EQ(rx.try_recv().value(), 2);
  EXPECT_EQ(rx.try_recv().error(), ChannelError::empty);
  tx.reset();
  EXPECT_EQ(rx.try_recv().error(), ChannelError::closed);
}

TEST(Channel, ValuesSentBeforeTheLastSenderWentAreStillReceived) {
  auto [tx, rx] = make_channel<int>(0);
  ASSERT_TRUE(tx.send(1));
  ASSERT_TRUE(tx.send(2));
  tx.reset();
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.recv(), std::nullopt);
  EXPECT_EQ(rx.try_recv().error(), ChannelError::closed);
}

TEST(Channel, BoundedSendWaitsForRoomAndFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = make_channel<int>(1);
  ASSERT_TRUE(tx.send(1));
  EXPECT_EQ(tx.try_send(2).error(), SendError::full);
  auto waker = std::make_shared<Waker>();
  rx.watch(waker);
  std::atomic<bool> third_refused{false};
  std::thread sender([&, tx = tx] {
    EXPECT_TRUE(tx.send(2));  // waits until 1 is taken
    third_refused = !tx.send(3);  // waits for room until the receiver goes
  });
  EXPECT_EQ(rx.recv_until(Clock::now() + 5s).value(), 1);
  const auto deadline = Clock::now() + 5s;
  for (auto seen = waker->generation(); !rx.ready() && Clock::now() < deadline; seen = waker->generation())
    waker->wait(seen, deadline);
  ASSERT_TRUE(rx.ready()) << "2 arrives once there is room";
  rx.reset();
  sender.join();
  EXPECT_TRUE(third_refused.load());
  EXPECT_TRUE(tx.receiver_gone());
}

TEST(Channel, RecvUntilTimesOutWhileSendersLive) {
  auto [tx, rx] = make_channel<int>(0);
  EXPECT_EQ(rx.recv_until(Clock::now() + 20ms).error(), ChannelError::timeout);
}

TEST(Channel, WakerWakesOnAValueAndOnTheLastSendersEnd) {
  auto [tx, rx] = make_channel<int>(0);
  auto waker = std::make_shared<Waker>();
  rx.watch(waker);
  auto seen = waker->generation();
  std::thread t([&] { tx.send(7); });
  EXPECT_TRUE(waker->wait(seen, Clock::now() + 5s));
  t.join();
  EXPECT_EQ(rx.try_recv().value(), 7);
  seen = waker->generation();
  tx.reset();
  EXPECT_TRUE(waker->wait(seen, Clock::now() + 5s));
  EXPECT_EQ(rx.try_recv().error(), ChannelError::closed);
}

TEST(CancelChannel, FiresOnCancelOrWhenTheLastSenderIsReleased) {
  {
    auto [tx, rx] = make_cancel_channel();
    CancelReceiver other = rx;
    EXPECT_FALSE(rx.fired());
    tx.cancel();
    EXPECT_TRUE(rx.fired());
    EXPECT_TRUE(other.fired()) << "looking does not consume";
  }
  {
    auto [tx, rx] = make_cancel_channel();
    auto waker = std::make_shared<Waker>();
    rx.watch(waker);
    const auto seen = waker->generation();
    CancelSender copy = tx;
    tx.reset();
    EXPECT_FALSE(rx.fired()) << "a copy still holds it";
    copy.reset();
    EXPECT_TRUE(rx.fired());
    EXPECT_TRUE(waker->wait(seen, Clock::now() + 5s));
  }
}

}  // namespace
}  // namespace marvokel::thread
