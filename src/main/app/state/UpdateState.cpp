#include "app/state/UpdateState.h"

namespace marvokel::state {

std::optional<std::string> UpdateStatus::available_version() const {
  if (kind == Kind::Available || kind == Kind::Ready) return version;
  return std::nullopt;
}

std::optional<UpdateStatus> UpdateState::current() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void UpdateState::set(std::optional<UpdateStatus> status) {
  std::lock_guard lock(mutex_);
  status_ = std::move(status);
}

}  // namespace marvokel::state
