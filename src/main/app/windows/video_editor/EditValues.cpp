#include "app/windows/video_editor/EditValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace marvokel::video_editor {

double snap_slider(float value, double step) {
  const double v = value;
  if (step > 0) return std::round(v / step) * step;
  return v;
}

double snap_slider_whole(float value, double step) { return std::round(snap_slider(value, step)); }

double snap_slider_unit(float value, double step) { return std::clamp(snap_slider(value, step), 0.0, 1.0); }

std::optional<double> read_number_text(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || text.empty() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace marvokel::video_editor
