#pragma once

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/daemon/DaemonClient.h"

namespace marvokel::config {
class SettingsStore;
}
namespace marvokel::state {
class Permissions;
}

// Hiding the desktop icons through the daemon's desktop-helper while any
// reason holds them hidden: the user's toggle (one hold at most) and every
// capture in progress (counted). Quitting disables the hider for good.
namespace marvokel::intents {

enum class HoldReason : std::uint8_t { UserToggle, Capture };
// UserToggle drops the toggle hold, Capture one capture hold; Shutdown
// disables the hider and drops every hold.
enum class RestoreMode : std::uint8_t { UserToggle, Capture, Shutdown };

// A toggle or a capture hold's release that later toggles wait for.
class DesktopIconJob {
 public:
  void finish();
  bool finished() const;
  void wait() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable done_;
  bool finished_ = false;  // guarded by mutex_
};

// One per process (in the application context). The state lock is held only
// for bookkeeping, never across a daemon request; the request lock is held
// by callers across their hide or show, so two requests never overlap.
class DesktopIconHider {
 public:
  // hide and restore expect the caller to hold this.
  std::unique_lock<std::mutex> lock_requests() { return std::unique_lock(request_mutex_); }

  // Adds the hold and, unless the icons are already hidden (and the last call
  // did not fail), sends "hide". False when disabled or the daemon failed; a
  // failed hide keeps its hold (the caller drops it).
  bool hide(daemon::DaemonClient& client, HoldReason reason);
  // Drops the hold(s) of `mode` and sends "show" once nobody holds the icons
  // and they are hidden or the last call failed. True when shown or still held.
  bool restore(daemon::DaemonClient& client, RestoreMode mode);

  // The last "hide" succeeded and no "show" since.
  bool hidden() const;
  // Set at quit; nothing hides the icons any more.
  bool disabled() const;
  // No holder left while the icons are hidden or the last call failed.
  bool restore_pending() const;
  std::uint32_t holds(HoldReason reason) const;

  // The quit intent's test-and-set: true only for the first call.
  bool request_quit();
  bool quit_requested() const;

  // The pending jobs (finished ones are pruned first).
  std::vector<std::shared_ptr<DesktopIconJob>> pending_jobs();
  // A new pending job, in the list until finished.
  std::shared_ptr<DesktopIconJob> register_job();
  // Waits for every job pending now.
  void wait_for_pending_jobs();

 private:
  bool send(daemon::DaemonClient& client, bool show);

  mutable std::mutex mutex_;
  std::map<HoldReason, std::uint32_t> holders_;  // guarded by mutex_; no zero counts
  bool hidden_ = false;                          // guarded by mutex_
  bool failed_ = false;                          // guarded by mutex_
  bool disabled_ = false;                        // guarded by mutex_
  bool quit_requested_ = false;                  // guarded by mutex_

  std::mutex request_mutex_;

  std::mutex jobs_mutex_;
  std::vector<std::shared_ptr<DesktopIconJob>> jobs_;  // guarded by jobs_mutex_
};

// The operations by their names; each runs on the calling thread and may
// block on a daemon request.
bool hide_desktop_icons(DesktopIconHider& hider, daemon::DaemonClient& client, HoldReason reason);
bool restore_desktop_icons(DesktopIconHider& hider, daemon::DaemonClient& client, RestoreMode mode);
// restore_desktop_icons with the request lock taken (the quit task's Shutdown).
bool release_desktop_icons(DesktopIconHider& hider, daemon::DaemonClient& client, RestoreMode mode);
// With the request lock: shows icons nobody holds any more (or whose last
// call failed). Otherwise true unless disabled.
bool restore_desktop_icons_if_unheld(DesktopIconHider& hider, daemon::DaemonClient& client);

// A capture's hold on hidden icons. Copies share it; when the last one goes,
// the hold is given back by a pending job on the background pool.
class DesktopIconHold {
 public:
  DesktopIconHold(std::shared_ptr<DesktopIconHider> hider, std::shared_ptr<daemon::DaemonClient> client);
  ~DesktopIconHold();
  DesktopIconHold(const DesktopIconHold&) = delete;
  DesktopIconHold& operator=(const DesktopIconHold&) = delete;

 private:
  std::shared_ptr<DesktopIconHider> hider_;
  std::shared_ptr<daemon::DaemonClient> client_;
};

inline constexpr const char* kCouldNotHideDesktopIcons = "Could not hide desktop icons";
inline constexpr const char* kCouldNotRestoreDesktopIcons = "Could not restore desktop icons";

// A null hold (hiding not wanted), a hold (icons hidden), or the error text
// the capture shows in its failure notification.
using DesktopIconsHidden = std::expected<std::shared_ptr<DesktopIconHold>, std::string>;

// screenshot.hideDesktopIcons is on and the app may act on other windows.
// Without that trust the setting is switched off in the store (and saved).
bool desktop_icons_wanted(config::SettingsStore& settings, const state::Permissions& permissions);

// What a capture entry point calls before it captures.
DesktopIconsHidden set_desktop_icons_hidden(const std::shared_ptr<DesktopIconHider>& hider,
                                            const std::shared_ptr<daemon::DaemonClient>& client,
                                            config::SettingsStore& settings, const state::Permissions& permissions);

}  // namespace marvokel::intents

namespace marvokel::capture {

// No holder left and the icons hidden or the last call failed.
bool desktop_icons_restore_pending(const intents::DesktopIconHider& hider);
// The hider is disabled (quit began).
bool desktop_icons_release_disabled(const intents::DesktopIconHider& hider);

}  // namespace marvokel::capture
