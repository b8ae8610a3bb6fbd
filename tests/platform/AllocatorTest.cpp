#include "platform/Allocator.h"

#include <malloc.h>

#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace marvokel::platform {
namespace {

// The allocator's heaps as it reports them (one <heap> each).
int allocatorHeaps() {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* stream = ::open_memstream(&text, &size);
  if (stream == nullptr) return -1;
  ::malloc_info(0, stream);
  std::fclose(stream);
  const std::string report(text, size);
  std::free(text);
  int heaps = 0;
  for (auto at = report.find("<heap nr="); at != std::string::npos; at = report.find("<heap nr=", at + 1)) ++heaps;
  return heaps;
}

TEST(AllocatorTest, ThreadsAllocatingTogetherShareTheFewHeaps) {
  limitAllocatorHeaps();
  // Each thread allocates while all the others hold theirs: without the
  // limit every one of them gets a heap of its own.
  constexpr int kThreads = 8;
  std::barrier together(kThreads + 1);
  std::vector<std::jthread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&together] {
      void* block = std::malloc(64 * 1024);
      together.arrive_and_wait();  // all hold a block
      together.arrive_and_wait();  // the heaps are counted
      std::free(block);
    });
  }
  together.arrive_and_wait();
  const int heaps = allocatorHeaps();
  together.arrive_and_wait();
  EXPECT_GE(heaps, 1);
  EXPECT_LE(heaps, 2);
}

TEST(AllocatorTest, FreedMemoryAtAHeapsEndGoesBackAfterAFullScreenPictureWasFreed) {
  limitAllocatorHeaps();
  // A full screen's pixels handed back: left to itself, the allocator would
  // from now on keep up to twice that much free at the end of each heap.
  auto* picture = static_cast<volatile char*>(std::malloc(8 * 1024 * 1024));
  ASSERT_NE(picture, nullptr);
  picture[0] = 1;  // kept: an allocation never used may be left out
  std::free(const_cast<char*>(picture));
  // Bytes the heaps hold from the system, counted from here.
  const auto held = [base = ::mallinfo2().arena] {
    return static_cast<std::int64_t>(::mallinfo2().arena) - static_cast<std::int64_t>(base);
  };
  std::int64_t grown = 0;
  std::jthread([&grown, &held] {
    // Blocks as a capture's work leaves them, freed last to first.
    std::vector<void*> blocks(64);
    for (auto& block : blocks) {
      block = std::malloc(64 * 1024);
      static_cast<volatile char*>(block)[0] = 1;
    }
    grown = held();
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
  }).join();
  EXPECT_GE(grown, 4 * 1024 * 1024) << "the blocks came from the heaps";
  EXPECT_LT(held(), 2 * 1024 * 1024) << "freed memory kept at a heap's end";
}

}  // namespace
}  // namespace marvokel::platform
