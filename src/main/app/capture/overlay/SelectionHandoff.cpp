#include "app/capture/overlay/SelectionHandoff.h"

#include <fmt/format.h>

#include "app/capture/overlay/OverlaySessionOps.h"
#include "app/intents/ShellActions.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"

namespace marvokel::capture {

void hand_over_area(state::AppContext&, AreaSelection selection) {
  intents::log_unavailable(fmt::format("the capture coordinator (for {}x{} at {},{})", selection.rect.width,
                                       selection.rect.height, selection.rect.x, selection.rect.y));
  notification::notify_static(failure_title(selection.purpose), "Capturing is not available in this build");
}

void hand_over_window(state::AppContext&, WindowSelection selection) {
  intents::log_unavailable(fmt::format("the capture coordinator (for window {})", selection.window.window_id));
  notification::notify_static("Capture Failed", "Capturing is not available in this build");
}

void cancel_pending_selection(state::AppContext&) {}

bool selection_pending(const state::AppContext&) { return false; }

void release_generation_later(state::AppContext&, std::uint64_t generation) {
  if (generation == 0) return;
  intents::log_unavailable(fmt::format("releasing the frozen screen of generation {}", generation));
}

}  // namespace marvokel::capture
