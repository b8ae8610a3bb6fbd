#include "app/capture/IconJobs.h"

#include "app/util/JobPool.h"

namespace marvokel::capture {

bool desktop_icons_closing(const intents::DesktopIconHider& hider) { return hider.disabled(); }

IconJob register_icon_job(intents::DesktopIconHider& hider) {
  return std::make_shared<IconJobSender>(hider.register_job());
}

std::vector<std::shared_ptr<intents::DesktopIconJob>> pending_icon_jobs(intents::DesktopIconHider& hider) {
  return hider.pending_jobs();
}

void release_icon_hold(intents::DesktopIconHider& hider, std::shared_ptr<intents::DesktopIconHold> hold) {
  if (!hold) return;
  IconJob job = register_icon_job(hider);
  // Showing the icons again is a blocking daemon request.
  (void)util::run_job([hold = std::move(hold), job = std::move(job)]() mutable {
    hold.reset();
    job->finish();
  });
}

std::pair<IconHiddenSender, IconHiddenReceiver> make_icon_hidden_signal() {
  auto [sender, receiver] = thread::make_slot_channel<IconHiddenMessage>();
  return {std::move(sender), std::make_shared<thread::SlotReceiver<IconHiddenMessage>>(std::move(receiver))};
}

}  // namespace marvokel::capture
