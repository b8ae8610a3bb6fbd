#include "app/windows/video_editor/panels/PanelFormat.h"

#include <cmath>

#include <fmt/format.h>

#include "app/capture/overlay/SelectionGeometry.h"
#include "app/windows/video_editor/model/StyleSettings.h"

namespace marvokel::panels {

std::string element_id(std::string_view base, std::optional<std::string_view> suffix) {
  if (!suffix) return std::string(base);
  return fmt::format("{}-{}", base, *suffix);
}

std::string format_percent(double x) { return fmt::format("{}%", capture::geometry::round_i32(x * 100.0)); }

std::string format_progress_percent(float progress) {
  const float scaled = progress * 100.0f;
  return fmt::format("{}%", capture::geometry::round_i32(static_cast<double>(scaled)));
}

std::string_view speed_label(double seconds) {
  if (seconds <= 0.3) return "Very Fast";
  if (seconds <= 0.6) return "Fast";
  if (seconds <= 1.0) return "Medium";
  if (seconds <= 1.5) return "Slow";
  return "Very Slow";  // NaN compares false everywhere above
}

double snap_slider_value(std::string_view base_id, double raw) {
  const auto [listed, step] = model::slider_step(base_id);
  if (!listed || !(step > 0)) return raw;
  return std::round(raw / step) * step;
}

}  // namespace marvokel::panels
