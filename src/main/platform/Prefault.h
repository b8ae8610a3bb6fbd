#pragma once

// Platform-internal: fresh memory made present in one call.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace marvokel::platform {

// Asks the kernel for every page of [address, address + size) at once, writable.
// A screen-sized buffer otherwise takes one page fault per 4 KiB page on first
// touch, which on a virtual machine made a first grab's buffers cost tens of
// milliseconds. Best effort: where the kernel cannot, the pages come on first
// touch as before.
inline void prefault(void* address, std::size_t size) {
  if (address == nullptr || size == 0) return;
  constexpr std::uintptr_t kPage = 4096;
  const auto begin = reinterpret_cast<std::uintptr_t>(address) & ~(kPage - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(address) + size;
  (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

}  // namespace marvokel::platform
