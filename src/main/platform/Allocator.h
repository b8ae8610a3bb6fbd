#pragma once

namespace marvokel::platform {

// Keeps the allocator to a few shared heaps instead of one per thread that
// ever allocated: each pool thread that ran a capture otherwise keeps a heap
// of its own, fragmented by the pictures it made, that giving free pages
// back cannot shrink. The heaps also give back the free memory at their end
// beyond 1 MiB as it is freed, and blocks of more than 4 MiB (a full
// screen's pixels) are mapped from the system and go straight back to it.
// Call once at the start of the program, before other threads run.
void limitAllocatorHeaps();

// Gives the allocator's free pages, of every heap, back to the system.
void returnFreeMemory();

}  // namespace marvokel::platform
