#include "platform/Allocator.h"

#include <malloc.h>

namespace marvokel::platform {

namespace {
// Enough that the few threads that work at the same time (a recording's
// grab, encode and audio, a recognition) rarely wait on one another.
constexpr int kHeaps = 2;
}  // namespace

void limitAllocatorHeaps() { ::mallopt(M_ARENA_MAX, kHeaps); }

void returnFreeMemory() { ::malloc_trim(0); }

}  // namespace marvokel::platform
