#include "app/capture/timer/CountdownPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "app/system/native/Screens.h"

namespace marvokel::capture {
namespace {

using Limits = std::numeric_limits<std::int32_t>;

std::int32_t saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, Limits::min(), Limits::max()));
}

// Half away from zero, saturating; NaN gives 0.
std::int32_t round_to_i32(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded <= static_cast<double>(Limits::min())) return Limits::min();
  if (rounded >= static_cast<double>(Limits::max())) return Limits::max();
  return static_cast<std::int32_t>(rounded);
}

std::int32_t add(std::int32_t a, std::int32_t b) {
  return saturate(static_cast<std::int64_t>(a) + b);
}

IntRect rounded(const QRectF& rect) {
  return {round_to_i32(rect.x()), round_to_i32(rect.y()), round_to_i32(rect.width()), round_to_i32(rect.height())};
}

}  // namespace

std::vector<DisplayFrames> current_display_frames() {
  std::vector<DisplayFrames> frames;
  for (const native::Display& display : native::displays())
    frames.push_back({display.id, native::display_bounds(display), native::visible_frame(display)});
  return frames;
}

std::optional<IntRect> countdown_visible_frame(const daemon::CaptureRect& area,
                                               std::span<const DisplayFrames> displays) {
  if (!area.display_id) return std::nullopt;
  auto it = std::ranges::find(displays, *area.display_id, &DisplayFrames::id);
  if (it == displays.end()) return std::nullopt;
  const IntRect bounds = rounded(it->bounds);
  if (bounds.x != area.display_origin_x || bounds.y != area.display_origin_y || bounds.width <= 0 ||
      bounds.height <= 0)
    return std::nullopt;
  return rounded(it->visible);
}

CountdownPoint countdown_position(const daemon::CaptureRect& area, const std::optional<IntRect>& visible_frame) {
  // The control's centre over the selection's, in single precision.
  const float centred = static_cast<float>(area.x) + static_cast<float>(area.width) * 0.5f -
                        static_cast<float>(kCountdownControlWidth) * 0.5f;
  std::int32_t x = round_to_i32(static_cast<double>(centred));
  std::int32_t y = add(area.y, -(kCountdownControlHeight + 20));

  if (visible_frame && visible_frame->width > 0 && visible_frame->height > 0) {
    const IntRect& frame = *visible_frame;
    const std::int32_t y_max = add(frame.y, std::max(frame.height - kCountdownControlHeight, 0));
    const std::int32_t x_max = add(frame.x, std::max(frame.width - kCountdownControlWidth, 0));
    x = std::clamp(x, frame.x, std::max(frame.x, x_max));
    y = std::clamp(y, std::min(add(frame.y, 20), y_max), y_max);
  } else {
    x = std::max(x, area.display_origin_x);
    y = std::max(add(area.display_origin_y, 20), y);
  }
  return {x, y};
}

}  // namespace marvokel::capture

namespace marvokel::capture::coordinator {

std::string color_hex(const color::Rgba& color) {
  auto channel = [](float value) {
    const float scaled = std::round(value * 255.0f);
    return static_cast<unsigned>(std::isnan(scaled) ? 0.0f : std::clamp(scaled, 0.0f, 255.0f));
  };
  return fmt::format("#{:02x}{:02x}{:02x}", channel(color.r), channel(color.g), channel(color.b));
}

}  // namespace marvokel::capture::coordinator
