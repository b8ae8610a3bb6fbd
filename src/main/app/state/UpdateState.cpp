#include "app/state/UpdateState.h"

namespace marvokel::state {

update::UpdateStatus UpdateState::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void UpdateState::set_status(update::UpdateStatus status) {
  std::lock_guard lock(mutex_);
  status_ = std::move(status);
}

std::optional<update::TraySummary> UpdateState::tray_summary() const {
  std::lock_guard lock(mutex_);
  return tray_summary_;
}

void UpdateState::set_tray_summary(std::optional<update::TraySummary> summary) {
  std::lock_guard lock(mutex_);
  tray_summary_ = std::move(summary);
}

bool UpdateState::refresh_tray_summary() {
  std::lock_guard lock(mutex_);
  if (status_.kind == update::UpdateStatus::Kind::Failed) return false;
  auto next = update::tray_summary(status_);
  if (!update::tray_summary_changed(tray_summary_, next)) return false;
  tray_summary_ = std::move(next);
  return true;
}

}  // namespace marvokel::state
