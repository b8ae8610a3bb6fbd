#include "app/capture/overlay/OverlayBackdrop.h"

#include "app/util/JobPool.h"
#include "app/capture/SessionState.h"
#include "app/capture/flows/CaptureDisplays.h"
#include "app/capture/overlay/AreaOverlay.h"
#include "app/capture/overlay/OverlaySessionOps.h"
#include "app/state/AppContext.h"
#include "app/system/native/ScreenBackdrop.h"

namespace marvokel::capture {

std::optional<BackdropGrab> start_backdrop_grab() {
  if (native::compositing_manager_running()) return std::nullopt;
  std::vector<QRect> areas;
  for (const CaptureDisplay& display : list_displays()) areas.push_back(display.bounds.toAlignedRect());
  // Windows hidden just now (an ended session's) must not be in the picture.
  native::push_window_requests();
  return util::run_job([areas = std::move(areas)] {
    std::vector<DisplayBackdrop> backdrops;
    for (const QRect& area : areas) backdrops.push_back({area, native::grab_backdrop(area)});
    return backdrops;
  });
}

namespace {

void hand_over_and_reveal(state::AppContext& context, const std::vector<DisplayBackdrop>& backdrops,
                          std::uint64_t generation) {
  for (const auto& entry : context.overlay_session.windows) {
    auto* overlay = qobject_cast<AreaOverlay*>(entry.window.data());
    if (!overlay || entry.generation != generation || overlay->isVisible()) continue;
    for (const DisplayBackdrop& backdrop : backdrops)
      if (backdrop.picture && backdrop.area == overlay->display_bounds().toAlignedRect())
        overlay->set_backdrop(*backdrop.picture);
  }
  reveal_generation_windows(context, generation);
}

}  // namespace

void reveal_with_backdrops(state::AppContext& context, std::optional<BackdropGrab> grab, std::uint64_t generation,
                           std::uint64_t session) {
  if (!grab) {
    if (session_number(context) == session) reveal_generation_windows(context, generation);
    return;
  }
  grab->then(context.continuations.get(), [&context, generation, session](std::vector<DisplayBackdrop> backdrops) {
    if (session_number(context) == session) hand_over_and_reveal(context, backdrops, generation);
  });
}

}  // namespace marvokel::capture
