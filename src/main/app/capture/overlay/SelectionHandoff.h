#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/capture/overlay/OverlayTypes.h"
#include "app/capture/overlay/SelectionGeometry.h"
#include "app/daemon/DaemonRecords.h"

namespace marvokel::intents {
class DesktopIconHold;
}
namespace marvokel::state {
struct AppContext;
}

// What a confirmed overlay selection hands on to the capture coordinator.
namespace marvokel::capture {

// An area or whole-display selection.
struct AreaSelection {
  std::uint64_t generation = 0;  // taken from the ended session
  std::optional<std::uint64_t> session_number;  // timer and scroll captures
  std::vector<std::int64_t> excluded_windows;
  std::optional<std::uint32_t> display_id;
  bool frozen_frame = false;  // cut from the frozen screen
  std::shared_ptr<intents::DesktopIconHold> icon_hold;
  geometry::GlobalRect rect;
  double scale = 1;
  std::int32_t origin_x = 0, origin_y = 0;
  OverlayPurpose purpose = OverlayPurpose::Screenshot;
};

// A picked window.
struct WindowSelection {
  daemon::WindowInfo window;
  std::optional<std::uint32_t> display_id;
  geometry::GlobalRect display_bounds;
  double scale = 1;
  bool frozen_frame = false;
  std::shared_ptr<intents::DesktopIconHold> icon_hold;
  std::uint64_t generation = 0;
};

// Hands the selection to the coordinator (on the caller's UI turn).
void hand_over_area(state::AppContext& context, AreaSelection selection);
void hand_over_window(state::AppContext& context, WindowSelection selection);
// The coordinator's pending editor selection is cancelled.
void cancel_pending_selection(state::AppContext& context);
// The coordinator waits for an editor selection.
bool selection_pending(const state::AppContext& context);

}  // namespace marvokel::capture
