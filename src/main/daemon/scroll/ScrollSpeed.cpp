#include "daemon/scroll/ScrollSpeed.h"

#include <algorithm>
#include <cmath>

namespace marvokel::daemon {

std::optional<ScrollSpeed> scrollSpeedFromText(std::string_view text) {
  if (text == "slow") return ScrollSpeed::slow;
  if (text == "medium") return ScrollSpeed::medium;
  if (text == "fast") return ScrollSpeed::fast;
  return std::nullopt;
}

int scrollStepsPerFrame(ScrollSpeed speed) {
  switch (speed) {
    case ScrollSpeed::slow:
      return 10;
    case ScrollSpeed::medium:
      return 6;
    case ScrollSpeed::fast:
      return 3;
  }
  return 6;
}

std::chrono::milliseconds ScrollStepIntervals::of(ScrollSpeed speed) const {
  switch (speed) {
    case ScrollSpeed::slow:
      return slow;
    case ScrollSpeed::medium:
      return medium;
    case ScrollSpeed::fast:
      return fast;
  }
  return medium;
}

ScrollStepGeometry scrollStepGeometry(double areaHeight, ScrollSpeed speed) {
  ScrollStepGeometry g;
  const double whole = std::trunc(areaHeight);
  g.stepPoints = std::max(1, static_cast<int>(std::trunc(whole * 0.7)));
  g.stepsPerFrame = std::min(g.stepPoints, scrollStepsPerFrame(speed));
  g.deltaPerStep = -(g.stepPoints / g.stepsPerFrame);
  g.remainder = -(g.stepPoints % g.stepsPerFrame);
  return g;
}

int wheelClicksPerFrame(int stepPoints) {
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(stepPoints) / kWheelClickPoints)));
}

int wheelClicksForStep(int stepPoints, int stepsPerFrame, int step) {
  return spreadWheelClicks(wheelClicksPerFrame(stepPoints), stepsPerFrame, step);
}

int wheelClicksForRows(int frameRows, double rowsPerClick) {
  if (!(rowsPerClick > 0)) return 1;
  return std::max(1, static_cast<int>(std::floor(0.7 * frameRows / rowsPerClick)));
}

int spreadWheelClicks(int clicksPerFrame, int stepsPerFrame, int step) {
  if (stepsPerFrame < 1 || step < 1 || step > stepsPerFrame) return 0;
  const long clicks = std::max(clicksPerFrame, 0);
  // Clicks due by the end of a step, rounded down; the last step reaches the total.
  const auto dueBy = [&](long s) { return clicks * s / stepsPerFrame; };
  return static_cast<int>(dueBy(step) - dueBy(step - 1));
}

}  // namespace marvokel::daemon
