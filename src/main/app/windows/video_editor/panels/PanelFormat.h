#pragma once

#include <optional>
#include <string>
#include <string_view>

// Small texts and values shared by the sidebar panels.
namespace marvokel::panels {

// The base id alone, or "<base>-<suffix>" for a control repeated per item.
std::string element_id(std::string_view base, std::optional<std::string_view> suffix = std::nullopt);

// "{}%" of round(x * 100), half away from zero, saturating to 32 bits, NaN 0.
std::string format_percent(double x);

// The same for a 32-bit progress fraction, multiplied in 32 bits as the
// progress is kept (0.005f reads 1%).
std::string format_progress_percent(float progress);

// The transition speed of a duration in seconds; shorter is faster.
std::string_view speed_label(double seconds);

// The value a slider stores for the raw value `raw`: snapped to the step of
// its base id (half away from zero), or `raw` for an id without a step.
double snap_slider_value(std::string_view base_id, double raw);

}  // namespace marvokel::panels
