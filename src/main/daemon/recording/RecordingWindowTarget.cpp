#include "daemon/recording/RecordingWindowTarget.h"

#include "platform/Windows.h"

namespace marvokel::daemon {

std::optional<RecordingWindowTarget> RecordingWindowTarget::make(std::uint32_t id) {
  if (id == 0) return std::nullopt;
  return RecordingWindowTarget(id);
}

RecordingWindowTarget::Observation RecordingWindowTarget::observe() const {
  for (const auto& window : platform::listWindows()) {
    if (window.id != id_) continue;
    const platform::Rect bounds = window.outerBounds();
    if (!window.onScreen() || bounds.empty()) return Hidden{};
    return Visible{bounds};
  }
  return Absent{};
}

}  // namespace marvokel::daemon
