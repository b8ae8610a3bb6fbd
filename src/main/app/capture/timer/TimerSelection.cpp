#include "app/capture/timer/TimerSelection.h"

#include <QMetaObject>
#include <QPointer>

#include "app/util/JobPool.h"
#include "app/capture/CaptureGenerations.h"
#include "app/capture/IconJobs.h"
#include "app/capture/SessionState.h"
#include "app/capture/overlay/AreaOverlay.h"
#include "app/capture/overlay/OverlaySessionOps.h"
#include "app/capture/overlay/SelectionHandoff.h"
#include "app/capture/timer/TimerCapture.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"

namespace marvokel::capture {
namespace {

void release_then_confirm(state::AppContext& context, AreaOverlay* overlay, const CaptureArea& area,
                          std::uint64_t session, std::uint64_t generation) {
  context.overlay_session.timer_handoff = session;
  const auto handles = state::handles(context);
  QPointer<AreaOverlay> view(overlay);
  util::run_job([client = handles.daemon, generations = handles.capture_generations, generation] {
    return client && generations && generations->release_when_done(*client, generation);
  }).then(context.continuations.get(), [&context, view, area, session, generation](bool released) {
    auto& state = context.overlay_session;
    if (session_number(context) != session || state.timer_handoff != session) return;  // stale
    state.timer_handoff.reset();
    if (released) forget_window(context, generation);
    if (!view || view->purpose() != OverlayPurpose::Timer) return;
    if (released) return confirm_timer_selection(context, view, area);
    notification::notify_static(kTimerFailedTitle, "Could not release the frozen screen");
    cancel_selection(context, view);
  });
}

}  // namespace

void confirm_timer_selection(state::AppContext& context, AreaOverlay* overlay, const CaptureArea& area) {
  const std::uint64_t session = session_number(context);
  if (context.overlay_session.timer_handoff == session) return;
  // The countdown runs over the live screen.
  if (const std::uint64_t held = largest_held_generation(context); held != 0)
    return release_then_confirm(context, overlay, area, session, held);

  auto hold = take_icon_hold(context);
  const auto excluded = excluded_window_ids(context, overlay);
  if (!excluded) {
    cancel_selection(context, overlay);
    release_icon_hold(*context.desktop_icons, std::move(hold));
    notification::notify_static("Capture Failed", "Could not exclude the capture selector");
    return;
  }
  CaptureRequest request;
  request.area = area;
  request.purpose = OverlayPurpose::Timer;
  request.excluded_window_ids.assign(excluded->begin(), excluded->end());
  request.icon_hold = std::move(hold);
  request.session_number = session;
  // Only the dimming around the selection stays while the countdown runs.
  QMetaObject::invokeMethod(
      context.continuations.get(),
      [&context, session] {
        if (session_number(context) != session) return;
        for (AreaOverlay* window : session_overlays(context))
          if (window->purpose() == OverlayPurpose::Timer) window->set_busy(true);
      },
      Qt::QueuedConnection);
  hand_over_area(context, std::move(request));
}

}  // namespace marvokel::capture
