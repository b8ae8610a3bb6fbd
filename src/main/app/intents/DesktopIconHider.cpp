#include "app/intents/DesktopIconHider.h"

#include <algorithm>

#include "app/config/SettingsStore.h"
#include "app/daemon/DaemonRequests.h"
#include "app/state/Permissions.h"
#include "app/util/JobPool.h"
#include "common/log/Log.h"

namespace marvokel::intents {

void DesktopIconJob::finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  done_.notify_all();
}

bool DesktopIconJob::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

void DesktopIconJob::wait() const {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return finished_; });
}

bool DesktopIconHider::send(daemon::DaemonClient& client, bool show) {
  auto sent = daemon::set_desktop_helper(client, show);
  std::lock_guard lock(mutex_);
  if (!sent) {
    failed_ = true;
    log::error("desktop-icons", "{} failed: {}", show ? "show" : "hide", sent.error().text());
    return false;
  }
  hidden_ = !show;
  failed_ = false;
  return true;
}

bool DesktopIconHider::hide(daemon::DaemonClient& client, HoldReason reason) {
  {
    std::lock_guard lock(mutex_);
    if (disabled_) return false;
    if (reason == HoldReason::Capture) {
      ++holders_[HoldReason::Capture];
    } else {
      holders_[HoldReason::UserToggle] = 1;
    }
    if (hidden_ && !failed_) return true;
  }
  return send(client, false);
}

bool DesktopIconHider::restore(daemon::DaemonClient& client, RestoreMode mode) {
  {
    std::lock_guard lock(mutex_);
    switch (mode) {
      case RestoreMode::UserToggle: holders_.erase(HoldReason::UserToggle); break;
      case RestoreMode::Capture: {
        auto capture = holders_.find(HoldReason::Capture);
        if (capture == holders_.end()) return true;
        if (capture->second <= 1) {
          holders_.erase(capture);
        } else {
          --capture->second;
        }
        break;
      }
      case RestoreMode::Shutdown:
        disabled_ = true;
        holders_.clear();
        break;
    }
    if (!holders_.empty()) return true;
    if (!hidden_ && !failed_) return true;
  }
  return send(client, true);
}

bool DesktopIconHider::hidden() const {
  std::lock_guard lock(mutex_);
  return hidden_;
}

bool DesktopIconHider::disabled() const {
  std::lock_guard lock(mutex_);
  return disabled_;
}

bool DesktopIconHider::restore_pending() const {
  std::lock_guard lock(mutex_);
  return holders_.empty() && (hidden_ || failed_);
}

std::uint32_t DesktopIconHider::holds(HoldReason reason) const {
  std::lock_guard lock(mutex_);
  const auto found = holders_.find(reason);
  return found == holders_.end() ? 0 : found->second;
}

bool DesktopIconHider::request_quit() {
  std::lock_guard lock(mutex_);
  if (quit_requested_) return false;
  quit_requested_ = true;
  return true;
}

bool DesktopIconHider::quit_requested() const {
  std::lock_guard lock(mutex_);
  return quit_requested_;
}

std::vector<std::shared_ptr<DesktopIconJob>> DesktopIconHider::pending_jobs() {
  std::lock_guard lock(jobs_mutex_);
  std::erase_if(jobs_, [](const auto& job) { return job->finished(); });
  return jobs_;
}

std::shared_ptr<DesktopIconJob> DesktopIconHider::register_job() {
  auto job = std::make_shared<DesktopIconJob>();
  std::lock_guard lock(jobs_mutex_);
  std::erase_if(jobs_, [](const auto& pending) { return pending->finished(); });
  jobs_.push_back(job);
  return job;
}

void DesktopIconHider::wait_for_pending_jobs() {
  for (const auto& job : pending_jobs()) job->wait();
}

bool hide_desktop_icons(DesktopIconHider& hider, daemon::DaemonClient& client, HoldReason reason) {
  return hider.hide(client, reason);
}

bool restore_desktop_icons(DesktopIconHider& hider, daemon::DaemonClient& client, RestoreMode mode) {
  return hider.restore(client, mode);
}

bool release_desktop_icons(DesktopIconHider& hider, daemon::DaemonClient& client, RestoreMode mode) {
  auto lock = hider.lock_requests();
  return hider.restore(client, mode);
}

bool restore_desktop_icons_if_unheld(DesktopIconHider& hider, daemon::DaemonClient& client) {
  auto lock = hider.lock_requests();
  if (!hider.disabled() && hider.restore_pending()) return hider.restore(client, RestoreMode::UserToggle);
  return !hider.disabled();
}

DesktopIconHold::DesktopIconHold(std::shared_ptr<DesktopIconHider> hider, std::shared_ptr<daemon::DaemonClient> client)
    : hider_(std::move(hider)), client_(std::move(client)) {}

DesktopIconHold::~DesktopIconHold() {
  // Giving the hold back may wait for the daemon: never on the dropping thread.
  auto job = hider_->register_job();
  util::job_pool()->start([hider = std::move(hider_), client = std::move(client_), job] {
    release_desktop_icons(*hider, *client, RestoreMode::Capture);
    job->finish();
  });
}

bool desktop_icons_wanted(config::SettingsStore& settings, const state::Permissions& permissions) {
  if (!settings.snapshot().screenshot.hide_desktop_icons) return false;
  if (permissions.accessibility_trusted()) return true;
  // Off for good rather than failing every capture.
  settings.update([](config::SettingsConfig& s) { s.screenshot.hide_desktop_icons = false; });
  return false;
}

DesktopIconsHidden set_desktop_icons_hidden(const std::shared_ptr<DesktopIconHider>& hider,
                                            const std::shared_ptr<daemon::DaemonClient>& client,
                                            config::SettingsStore& settings, const state::Permissions& permissions) {
  if (!desktop_icons_wanted(settings, permissions)) return nullptr;
  bool hidden = false;
  {
    auto lock = hider->lock_requests();
    hidden = hider->hide(*client, HoldReason::Capture);
  }
  if (hidden) return std::make_shared<DesktopIconHold>(hider, client);
  if (hider->disabled()) return std::unexpected(std::string(kCouldNotHideDesktopIcons));
  if (release_desktop_icons(*hider, *client, RestoreMode::Capture))
    return std::unexpected(std::string(kCouldNotHideDesktopIcons));
  return std::unexpected(std::string(kCouldNotRestoreDesktopIcons));
}

}  // namespace marvokel::intents

namespace marvokel::capture {

bool desktop_icons_restore_pending(const intents::DesktopIconHider& hider) { return hider.restore_pending(); }

bool desktop_icons_release_disabled(const intents::DesktopIconHider& hider) { return hider.disabled(); }

}  // namespace marvokel::capture
