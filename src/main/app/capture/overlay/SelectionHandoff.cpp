#include "app/capture/overlay/SelectionHandoff.h"

#include <QMetaObject>

#include <utility>

#include "app/capture/Coordinator.h"
#include "app/intents/ShellActions.h"
#include "app/state/AppContext.h"

namespace marvokel::capture {

void hand_over_area(state::AppContext& context, CaptureRequest request) {
  QMetaObject::invokeMethod(
      context.continuations.get(),
      [&context, request = std::move(request)]() mutable {
        if (Coordinator* coordinator = find_coordinator(context)) {
          coordinator->handle_selection(std::move(request));
        } else {
          intents::log_unhandled("the capture coordinator");
        }
      },
      Qt::QueuedConnection);
}

void hand_over_window(state::AppContext& context, WindowCaptureRequest request) {
  QMetaObject::invokeMethod(
      context.continuations.get(),
      [&context, request = std::move(request)]() mutable {
        if (Coordinator* coordinator = find_coordinator(context)) {
          coordinator->capture_window(std::move(request));
        } else {
          intents::log_unhandled("the capture coordinator");
        }
      },
      Qt::QueuedConnection);
}

void cancel_pending_selection(state::AppContext& context) {
  if (Coordinator* coordinator = find_coordinator(context)) coordinator->cancel_pending_selection();
}

bool selection_pending(state::AppContext& context) {
  const Coordinator* coordinator = find_coordinator(context);
  return coordinator && coordinator->pending_selection() != kNoPendingSelection;
}

}  // namespace marvokel::capture
