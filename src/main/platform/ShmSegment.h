#pragma once

// Platform-internal: MIT-SHM segments shared with the X server.

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Prefault.h"
#include "platform/XConnection.h"

namespace marvokel::platform {

// A shared-memory segment attached to us and to the X server; detached when
// dropped. It is marked for removal as soon as both sides hold it, so it goes
// with the last detach, also when the process dies mid-grab.
class ShmSegment {
 public:
  ShmSegment(XConnection& x, std::size_t size) : conn_(x.raw()), size_(size) {
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return;
    if (void* address = shmat(id, nullptr, 0); address != reinterpret_cast<void*>(-1)) {
      address_ = static_cast<std::uint8_t*>(address);
      // Present before the server writes into it, not a fault per page there.
      prefault(address_, size);
      seg_ = xcb_generate_id(conn_);
      // Checked, so the server has attached by the time it returns.
      XcbError error(xcb_request_check(conn_, xcb_shm_attach_checked(conn_, seg_, id, 0)));
      attached_ = !error;
    }
    shmctl(id, IPC_RMID, nullptr);
  }
  ~ShmSegment() {
    if (attached_) xcb_discard_reply(conn_, xcb_shm_detach_checked(conn_, seg_).sequence);
    if (address_ != nullptr) shmdt(address_);
  }
  ShmSegment(const ShmSegment&) = delete;
  ShmSegment& operator=(const ShmSegment&) = delete;

  bool ready() const { return attached_; }
  xcb_shm_seg_t seg() const { return seg_; }
  const std::uint8_t* data() const { return address_; }
  std::size_t size() const { return size_; }

 private:
  xcb_connection_t* conn_;
  std::size_t size_ = 0;
  std::uint8_t* address_ = nullptr;
  xcb_shm_seg_t seg_ = 0;
  bool attached_ = false;
};

// The segment screen grabs keep (ScreenGrab.cpp) for a user that would make
// one of its own beside it (a recording's grabs): taken out of the keep while
// free and at least `size` bytes large, else none. A grab meanwhile makes a
// new one to keep. Any thread.
std::unique_ptr<ShmSegment> borrowKeptSegment(std::size_t size);
// Back into the keep when it has none as large (else dropped).
void returnKeptSegment(std::unique_ptr<ShmSegment> segment);

}  // namespace marvokel::platform
