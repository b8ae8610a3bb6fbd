#include "app/capture/CaptureGenerations.h"

#include "app/capture/FreezeRequests.h"

namespace marvokel::capture {

FrozenFrame::FrozenFrame(std::shared_ptr<CaptureGenerations> generations, std::uint64_t generation)
    : generations_(std::move(generations)), generation_(generation) {}

FrozenFrame::~FrozenFrame() { generations_->drop_reservation(generation_); }

std::uint64_t CaptureGenerations::issue() {
  std::lock_guard lock(mutex_);
  return ++issued_;
}

FrozenFrameGuard CaptureGenerations::reserve() {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = issued_;
    ++reservations_[generation];
  }
  changed_.notify_all();
  return std::make_shared<FrozenFrame>(shared_from_this(), generation);
}

void CaptureGenerations::drop_reservation(std::uint64_t generation) {
  {
    std::lock_guard lock(mutex_);
    auto entry = reservations_.find(generation);
    if (entry == reservations_.end()) return;  // cannot happen while guards pair with reserve
    if (--entry->second == 0) reservations_.erase(entry);
  }
  changed_.notify_all();
}

bool CaptureGenerations::reserved_up_to(std::uint64_t g) const {
  return !reservations_.empty() && reservations_.begin()->first <= g;
}

void CaptureGenerations::wait_turn(std::uint64_t g) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return processed_ + 1 >= g && !(g > 0 && reserved_up_to(g - 1)); });
}

bool CaptureGenerations::release_locked(daemon::DaemonClient& client, std::uint64_t g,
                                        std::unique_lock<std::mutex>& state) {
  releasing_ = g;
  state.unlock();
  const bool ok = release_frozen_screen(client);
  state.lock();
  if (ok) {
    released_ = std::max(released_, g);
    if (frozen_ == g) frozen_.reset();
  }
  releasing_.reset();
  changed_.notify_all();
  return ok;
}

bool CaptureGenerations::release_generation(daemon::DaemonClient& client, std::uint64_t g) {
  std::unique_lock state(mutex_);
  if (released_ >= g) return true;
  return release_locked(client, g, state);
}

void CaptureGenerations::finish_freeze(std::uint64_t g, bool failed) {
  {
    std::lock_guard lock(mutex_);
    processed_ = std::max(processed_, g);
    if (failed)
      frozen_.reset();
    else
      frozen_ = g;
  }
  changed_.notify_all();
}

bool CaptureGenerations::release_when_done(daemon::DaemonClient& client, std::uint64_t g) {
  if (g == 0) return true;
  for (;;) {
    {
      std::unique_lock state(mutex_);
      changed_.wait(state, [&] { return processed_ >= g && !reserved_up_to(g); });
      if (issued_ > g) return true;  // a newer capture owns the freeze and releases it
    }
    std::unique_lock freeze(freeze_mutex_);
    std::unique_lock state(mutex_);
    if (issued_ > g) return true;
    if (reserved_up_to(g)) continue;  // a reservation appeared meanwhile: wait again
    if (released_ >= g) return true;
    return release_locked(client, g, state);
  }
}

bool CaptureGenerations::is_frozen_for(const FrozenFrameGuard& guard) {
  if (!guard) return false;
  const std::uint64_t g = guard->generation();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return processed_ >= g && releasing_ != g; });
  return frozen_ == g;
}

std::uint64_t CaptureGenerations::issued() const {
  std::lock_guard lock(mutex_);
  return issued_;
}

std::uint64_t CaptureGenerations::processed() const {
  std::lock_guard lock(mutex_);
  return processed_;
}

std::uint64_t CaptureGenerations::released() const {
  std::lock_guard lock(mutex_);
  return released_;
}

std::optional<std::uint64_t> CaptureGenerations::frozen() const {
  std::lock_guard lock(mutex_);
  return frozen_;
}

std::uint64_t CaptureGenerations::reservations(std::uint64_t generation) const {
  std::lock_guard lock(mutex_);
  auto entry = reservations_.find(generation);
  return entry == reservations_.end() ? 0 : entry->second;
}

}  // namespace marvokel::capture
