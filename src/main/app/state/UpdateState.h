#pragma once

#include <mutex>
#include <optional>

#include "app/update/UpdateStatus.h"

namespace marvokel::state {

// The one self-update record of the process, shared by the UI thread and the
// download job. The lock is held only to copy or replace a field.
class UpdateState {
 public:
  update::UpdateStatus status() const;
  void set_status(update::UpdateStatus status);

  // Runs `fn` on the status under the lock and returns what it returns: for
  // a test and a change that must not be split (the check gate).
  template <class Fn>
  auto with_status(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return fn(status_);
  }

  std::optional<update::TraySummary> tray_summary() const;
  void set_tray_summary(std::optional<update::TraySummary> summary);

  // Stores the summary of the current status when the tray must show it;
  // true when it changed. A Failed status leaves what the tray showed.
  bool refresh_tray_summary();

 private:
  mutable std::mutex mutex_;
  update::UpdateStatus status_{};                      // guarded by mutex_
  std::optional<update::TraySummary> tray_summary_{};  // guarded by mutex_
};

}  // namespace marvokel::state
