#include "app/intents/DesktopIconToggle.h"

#include <QtConcurrent/QtConcurrentRun>

#include "app/intents/DesktopIconHider.h"
#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/util/JobPool.h"

namespace marvokel::intents {

void toggle_desktop_icons(state::AppContext& context) {
  auto client = state::handles(context).daemon;
  // Before the launch made the client there is nothing that could hide them.
  if (!client) return;
  auto hider = context.desktop_icons;
  auto earlier = hider->pending_jobs();
  auto job = hider->register_job();
  auto toggled = QtConcurrent::run(util::job_pool(), [hider, client, earlier = std::move(earlier), job] {
    for (const auto& pending : earlier) pending->wait();
    {
      auto lock = hider->lock_requests();
      if (!hider->disabled()) {
        if (hider->hidden()) {
          hider->restore(*client, RestoreMode::UserToggle);
        } else {
          hider->hide(*client, HoldReason::UserToggle);
        }
      }
    }
    job->finish();
  });
  // The tray's row follows.
  toggled.then(context.continuations.get(), [&context] { state::apply_settings(context); });
}

}  // namespace marvokel::intents
