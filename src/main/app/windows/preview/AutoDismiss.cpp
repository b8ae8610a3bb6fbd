#include "app/windows/preview/AutoDismiss.h"

#include <cmath>

namespace marvokel::preview {

std::optional<std::chrono::nanoseconds> auto_dismiss_duration(double seconds) {
  // 2^64 seconds and more cannot be a duration; nanoseconds in an int64 end
  // much earlier, at about 292 years.
  constexpr double kMaxNanoseconds = 9.2e18;
  if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
  const double nanoseconds = std::round(seconds * 1e9);
  if (nanoseconds >= kMaxNanoseconds || nanoseconds < 1) return std::nullopt;
  return std::chrono::nanoseconds(static_cast<std::int64_t>(nanoseconds));
}

DismissStep auto_dismiss_step(const DismissView& view) {
  if (view.window_occluded) return DismissStep::Stop;
  if (!view.card_found || !view.generation_matches) return DismissStep::Stop;
  bool blocked = true;
  if (!view.keyboard_focus_in_key_window && !view.waiting_on_card) blocked = view.display_menu_open;
  if (view.hovered_in_window) blocked = true;
  if (view.out_of_view) return DismissStep::Stop;
  return blocked ? DismissStep::Wait : DismissStep::Dismiss;
}

}  // namespace marvokel::preview
