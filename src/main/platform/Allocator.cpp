#include "platform/Allocator.h"

#include <malloc.h>

namespace marvokel::platform {

namespace {
// Enough that the few threads that work at the same time (a recording's
// grab, encode and audio, a recognition) rarely wait on one another.
constexpr int kHeaps = 2;
// glibc's own starting value. Left to itself, glibc raises it to twice the
// largest block it has handed back to the system (16 MiB after a full
// screen's pixels), and an extra heap gives back the free memory at its end
// only past that; giving free pages back does not shrink the extra heaps' ends.
constexpr int kTrimThreshold = 128 * 1024;
}  // namespace

void limitAllocatorHeaps() {
  ::mallopt(M_ARENA_MAX, kHeaps);
  ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

void returnFreeMemory() { ::malloc_trim(0); }

}  // namespace marvokel::platform
