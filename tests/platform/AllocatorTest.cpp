#include "platform/Allocator.h"

#include <malloc.h>

#include <gtest/gtest.h>

#include <barrier>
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

}  // namespace
}  // namespace marvokel::platform
