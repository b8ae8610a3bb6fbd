#include "app/capture/flows/FlowTasks.h"

#include <QMetaObject>
#include <QThreadPool>

#include <cstdio>

#include "app/capture/overlay/OverlaySessionOps.h"
#include "app/intents/ShellActions.h"
#include "app/state/AppContext.h"

namespace marvokel::capture {

void start_freezing_flow(state::AppContext& context, CaptureModeArgs, Opener opener) {
  intents::log_unavailable("screen freezing");
  if (!opener(context, false, 0)) give_back_icon_hold(context);
}

void release_then_open(state::AppContext& context, CaptureModeArgs, Opener opener) {
  if (!opener(context, false, 0)) give_back_icon_hold(context);
}

void capture_single_display(state::AppContext& context, std::optional<std::uint64_t> previous,
                            const CaptureDisplay& display) {
  if (previous.value_or(0) != 0) release_generation_later(context, *previous);
  const std::uint64_t number = session_number(context);
  QMetaObject::invokeMethod(
      context.continuations.get(),
      [&context, number, display] {
        if (session_number(context) == number) capture_display_directly(context, display, false);
      },
      Qt::QueuedConnection);
}

void give_back_icon_hold(state::AppContext& context) {
  if (auto hold = std::move(context.overlay_session.desktop_icon_hold))
    QThreadPool::globalInstance()->start([hold = std::move(hold)]() mutable { hold.reset(); });
}

}  // namespace marvokel::capture
