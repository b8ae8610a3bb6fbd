#include "common/thread/SlotChannel.h"

#include <thread>

#include <gtest/gtest.h>

namespace marvokel::thread {
namespace {

using namespace std::chrono_literals;

TEST(SlotChannel, HoldsOneValueAndRefusesMore) {
  auto [sender, receiver] = make_slot_channel<int>();
  EXPECT_TRUE(sender.send(1));
  EXPECT_FALSE(sender.send(2));  // full
  auto got = receiver.recv_until(std::chrono::steady_clock::now());
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 1);
  EXPECT_EQ(receiver.recv_until(std::chrono::steady_clock::now() + 10ms).error(), RecvError::timeout);
}

TEST(SlotChannel, ClosedOnceEverySenderIsGoneWithoutSending) {
  auto [sender, receiver] = make_slot_channel<int>();
  std::optional<SlotSender<int>> copy(sender);
  { auto gone = std::move(sender); }
  std::thread later([&] { copy.reset(); });
  EXPECT_EQ(receiver.recv().error(), RecvError::closed);
  later.join();
}

TEST(SlotChannel, AValueSentBeforeTheSendersLeaveIsStillReceived) {
  auto [sender, receiver] = make_slot_channel<int>();
  std::thread([s = std::move(sender)] { s.send(7); }).join();
  auto got = receiver.recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 7);
}

TEST(SlotChannel, SendingToADroppedReceiverFails) {
  auto [sender, receiver] = make_slot_channel<int>();
  { auto gone = std::move(receiver); }
  EXPECT_FALSE(sender.send(1));
}

}  // namespace
}  // namespace marvokel::thread
