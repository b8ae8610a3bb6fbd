#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace marvokel::daemon {
class DaemonClient;
}

// Numbering of screen freezes. Each capture that freezes takes a generation;
// captures that cut from the frozen frames reserve it; a generation is
// released (the daemon's frozen displays dropped) once its freeze step has
// run, no reservation up to it is left and no newer generation exists.
// Generation 0 means none: nothing is frozen for it, releasing it succeeds.
//
// Threads: issue/reserve/drop run on the UI thread; everything that waits
// (wait_turn, release_generation, release_when_done, is_frozen_for) blocks
// and runs only on the capture background pool. Lock order: the freeze lock
// before the state lock; the state lock is never held across a request.
namespace marvokel::capture {

class CaptureGenerations;

// A live reservation of one generation: while it exists, that generation is
// not released. Dropping the last reference removes the reservation.
class FrozenFrame {
 public:
  FrozenFrame(std::shared_ptr<CaptureGenerations> generations, std::uint64_t generation);
  ~FrozenFrame();
  FrozenFrame(const FrozenFrame&) = delete;
  FrozenFrame& operator=(const FrozenFrame&) = delete;

  std::uint64_t generation() const { return generation_; }

 private:
  std::shared_ptr<CaptureGenerations> generations_;
  std::uint64_t generation_;
};

// What a capture request carries as its frozen frame: shared so that it can
// travel through queued calls; the reservation ends with the last copy.
using FrozenFrameGuard = std::shared_ptr<FrozenFrame>;

class CaptureGenerations : public std::enable_shared_from_this<CaptureGenerations> {
 public:
  // A new generation: one more than the last one handed out (the first is 1).
  std::uint64_t issue();
  // Reserves the newest issued generation; the guard drops the reservation.
  FrozenFrameGuard reserve();
  // One reservation of `generation` fewer; the FrozenFrame destructor calls it.
  void drop_reservation(std::uint64_t generation);

  // Blocks until the freeze step of g - 1 has been processed and no
  // reservation of a generation below g is left.
  void wait_turn(std::uint64_t g);
  // Sends the release unless a release up to g already succeeded. The caller
  // holds the freeze lock (or runs the freeze job, which does).
  bool release_generation(daemon::DaemonClient& client, std::uint64_t g);
  // The freeze step of g is over: frozen now when `failed` is false.
  void finish_freeze(std::uint64_t g, bool failed);
  // Releases the screen freeze up to g once nothing needs it any more;
  // true at once for 0 or when a newer generation owns the freeze.
  bool release_when_done(daemon::DaemonClient& client, std::uint64_t g);
  // Waits until the guard's freeze step is processed and no release of it is
  // under way; then whether that generation's freeze is the one in force.
  // False without a guard.
  bool is_frozen_for(const FrozenFrameGuard& guard);

  // Held for a whole freeze step or release, so that daemon freeze and
  // release requests never interleave.
  std::unique_lock<std::mutex> lock_freeze() { return std::unique_lock(freeze_mutex_); }

  // Read-outs for diagnostics and tests.
  std::uint64_t issued() const;
  std::uint64_t processed() const;
  std::uint64_t released() const;
  std::optional<std::uint64_t> frozen() const;
  std::uint64_t reservations(std::uint64_t generation) const;

 private:
  // Steps 2 and 3 of a release, with the state lock held on entry and exit.
  bool release_locked(daemon::DaemonClient& client, std::uint64_t g, std::unique_lock<std::mutex>& state);
  bool reserved_up_to(std::uint64_t g) const;  // state lock held

  mutable std::mutex mutex_;
  std::optional<std::uint64_t> frozen_;                 // guarded by mutex_
  std::optional<std::uint64_t> releasing_;              // guarded by mutex_
  std::map<std::uint64_t, std::uint64_t> reservations_;  // guarded by mutex_; no zero counts
  std::uint64_t issued_ = 0;                            // guarded by mutex_
  std::uint64_t processed_ = 0;                         // guarded by mutex_
  std::uint64_t released_ = 0;                          // guarded by mutex_
  std::condition_variable changed_;                     // with mutex_
  std::mutex freeze_mutex_;
};

}  // namespace marvokel::capture
