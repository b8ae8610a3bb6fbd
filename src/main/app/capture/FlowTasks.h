#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/capture/IconJobs.h"

namespace marvokel::state {
struct AppContext;
}

// The follow-up tasks a capture mode flow hands over to when it cannot open
// its overlay at once: hiding the desktop icons beside it, waiting for icon
// jobs in flight, an owed icon restore, or the release of the previous
// session's frozen screen. Each runs its blocking step on the background
// pool and the rest on the UI thread, and drops its work silently when the
// overlay session number changed or quitting began meanwhile.
namespace marvokel::capture {

struct HideIconsTask {
  // Runs the mode flow (without an icon-hidden signal) when it has not started.
  std::function<void()> start_flow;
  // Freezing: the flow already runs, its freeze waits for `icons_hidden`.
  bool flow_started = false;
  std::optional<std::uint64_t> previous_generation;
  IconJob icon_job;  // registered by the entry
  std::string title;  // the flow's failure title
  std::uint64_t session = 0;
  std::optional<IconHiddenSender> icons_hidden;
};
// Hides the icons for the capture and stores the hold in the session; a
// failure releases the previous generation and is shown (not freezing) or
// sent to the waiting freeze job.
void spawn_hide_icons_task(state::AppContext& context, HideIconsTask task);

// Waits for every icon job in flight now, then runs the flow again.
void spawn_wait_task(state::AppContext& context, std::uint64_t session, std::function<void()> rerun_flow);

// Performs the owed icon restore (the flow registered `icon_job` for it),
// then runs the flow again; a failed restore shows the flow's title with
// "Could not restore desktop icons".
void spawn_restore_task(state::AppContext& context, std::uint64_t session, std::string title, IconJob icon_job,
                        std::function<void()> rerun_flow);

struct ReleaseTask {
  std::uint64_t session = 0;
  std::uint64_t previous_generation = 0;
  std::string title;
  std::weak_ptr<intents::DesktopIconHold> hold;  // the session's hold when the flow ran
  // The flow's opener with stay-hidden off and generation 0; whether it opened.
  std::function<bool()> open;
};
// Releases the previous generation, then opens the overlay; a failed release
// shows the flow's title with "Could not release the frozen screen".
void spawn_release_task(state::AppContext& context, ReleaseTask task);

// A toast through the coordinator's ports when it exists, else the system
// notification.
void notify_flow(state::AppContext& context, const std::string& title, const std::string& body);

}  // namespace marvokel::capture
