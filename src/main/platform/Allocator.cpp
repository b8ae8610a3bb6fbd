#include "platform/Allocator.h"

#include <malloc.h>

namespace marvokel::platform {

namespace {
// Enough that the few threads that work at the same time (a recording's
// grab, encode and audio, a recognition) rarely wait on one another.
constexpr int kHeaps = 2;
// Left to itself, glibc raises both to the largest block handed back so far
// (the trim threshold to twice that: 16 MiB after a full screen's pixels),
// and an extra heap gives back the free memory at its end only past the trim
// threshold; giving free pages back does not shrink the extra heaps' ends.
// Fixed, a full screen's pixels are mapped and go straight back, and a heap
// keeps at most this much free at its end; the blocks in between (text
// recognition's, a capture's crops) are still reused from the heaps.
constexpr int kMapThreshold = 4 * 1024 * 1024;
constexpr int kTrimThreshold = 1024 * 1024;
}  // namespace

void limitAllocatorHeaps() {
  ::mallopt(M_ARENA_MAX, kHeaps);
  ::mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

void returnFreeMemory() { ::malloc_trim(0); }

}  // namespace marvokel::platform
