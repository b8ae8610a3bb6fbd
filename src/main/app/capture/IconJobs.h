#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/intents/DesktopIconHider.h"
#include "common/thread/SlotChannel.h"

// The capture side of the desktop-icon hider: in-flight icon jobs that a new
// capture waits for, a capture's hold on the hidden icons, and the signal
// from the hide-icons task to the freeze job.
namespace marvokel::capture {

// The sending end of an in-flight icon job: the job ends when the last copy
// of it goes (or with finish()). Copies travel with the job or task.
class IconJobSender {
 public:
  explicit IconJobSender(std::shared_ptr<intents::DesktopIconJob> job) : job_(std::move(job)) {}
  ~IconJobSender() { finish(); }
  IconJobSender(const IconJobSender&) = delete;
  IconJobSender& operator=(const IconJobSender&) = delete;

  void finish() {
    if (job_) job_->finish();
    job_.reset();
  }

 private:
  std::shared_ptr<intents::DesktopIconJob> job_;
};
using IconJob = std::shared_ptr<IconJobSender>;

// The hider is closing (quit began): no capture starts, no hide is accepted.
bool desktop_icons_closing(const intents::DesktopIconHider& hider);
// Registers a new in-flight icon job (pruning ended ones first).
IconJob register_icon_job(intents::DesktopIconHider& hider);
// The icon jobs still in flight.
std::vector<std::shared_ptr<intents::DesktopIconJob>> pending_icon_jobs(intents::DesktopIconHider& hider);
// Gives a hold back without blocking the caller: an in-flight job is
// registered, the hold dropped on the background pool, then the job ended.
// Nothing for an empty hold.
void release_icon_hold(intents::DesktopIconHider& hider, std::shared_ptr<intents::DesktopIconHold> hold);

// From the hide-icons task to a waiting freeze job: none = icons hidden, a
// text = the hiding error. A sender dropped without a message counts as hidden.
using IconHiddenMessage = std::optional<std::string>;
using IconHiddenSender = thread::SlotSender<IconHiddenMessage>;
// Shared so that it can ride in queued calls; one job receives from it.
using IconHiddenReceiver = std::shared_ptr<thread::SlotReceiver<IconHiddenMessage>>;
std::pair<IconHiddenSender, IconHiddenReceiver> make_icon_hidden_signal();

}  // namespace marvokel::capture
