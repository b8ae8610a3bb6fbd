// The coordinator's side of the timer capture: the purpose-3 selection is
// handed to the countdown flow with the overlay session and the coordinator
// as its surroundings; a completed countdown comes back as an ordinary area
// screenshot of the same selection.
#include "app/capture/Coordinator.h"
#include "app/capture/SessionState.h"
#include "app/capture/timer/CountdownPlacement.h"
#include "app/capture/timer/TimerCapture.h"
#include "app/capture/timer/TimerSession.h"
#include "app/state/AppContext.h"
#include "app/theme/Theme.h"

namespace marvokel::capture {
namespace {

// What the timer keeps of the request until the countdown ends.
struct TimerSelection {
  CaptureArea area;
  std::vector<std::uint32_t> excluded_window_ids;
  std::shared_ptr<intents::DesktopIconHold> icon_hold;
  IconJob icon_job;  // in flight while the hold waits for the countdown
};

}  // namespace

void Coordinator::start_timer_capture(CaptureRequest request) {
  auto selection = std::make_shared<TimerSelection>();
  selection->area = request.area;
  selection->excluded_window_ids = std::move(request.excluded_window_ids);
  selection->icon_hold = std::move(request.icon_hold);
  if (selection->icon_hold) selection->icon_job = register_icon_job(*context_.desktop_icons);

  state::AppContext& context = context_;
  TimerPorts ports{
      .session_current = [&context](std::uint64_t n) { return session_number(context) == n; },
      .store_pending_completion =
          [&context](CountdownSender sender) { context.overlay_session.pending_completion = std::move(sender); },
      .finish_timer_session = [&context](std::uint64_t n) { return finish_timer_session(context, n); },
      .notify = [this](std::string_view title,
                       std::string_view body) { notify(std::string(title), std::string(body)); },
      .capture =
          [this, selection] {
            selection->icon_job.reset();
            CaptureRequest again;
            again.area = selection->area;
            again.purpose = OverlayPurpose::Screenshot;
            again.excluded_window_ids = std::move(selection->excluded_window_ids);
            again.icon_hold = std::move(selection->icon_hold);
            handle_selection(std::move(again));
          },
      .give_back =
          [&context, selection] {
            release_icon_hold(*context.desktop_icons, std::move(selection->icon_hold));
            selection->icon_job.reset();
          },
  };
  TimerStart start{.area = selection->area,
                   .session_number = request.session_number,
                   .visible_frame = countdown_visible_frame(selection->area, current_display_frames()),
                   .colors = countdown_colors(theme::current_palette(context_.theme)),
                   .client = services_.daemon,
                   .context = tasks()};
  hand_over_timer(std::move(start), std::move(ports));
}

}  // namespace marvokel::capture
