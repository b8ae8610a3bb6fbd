#include "daemon/recording/RecordingGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace marvokel::daemon {

namespace {

constexpr const char* kDisplayGone = "The selected display is no longer available";
constexpr const char* kNoDisplay = "No display found";
constexpr const char* kAreaOutside = "The selected recording area is no longer within its display";

constexpr int kMinimumFrameRate = 1;
constexpr int kMaximumFrameRate = 240;

bool offered(std::span<const std::uint32_t> available, std::uint32_t id) {
  return std::find(available.begin(), available.end(), id) != available.end();
}

// Truncated toward zero, then to an even number; nothing sensible fits an int
// beyond its range, so such values clamp.
int evenPixels(double value) {
  if (!(value > 0)) return 0;
  const double truncated = std::trunc(std::min(value, static_cast<double>(std::numeric_limits<int>::max())));
  const int pixels = static_cast<int>(truncated);
  return pixels / 2 * 2;
}

}  // namespace

std::expected<std::uint32_t, std::string> recordingDisplayID(std::span<const std::uint32_t> available,
                                                             std::optional<std::uint32_t> windowDisplayID,
                                                             std::optional<std::uint32_t> requestedDisplayID,
                                                             std::uint32_t mainDisplayID) {
  if (const auto candidate = windowDisplayID ? windowDisplayID : requestedDisplayID) {
    if (offered(available, *candidate)) return *candidate;
    return std::unexpected(kDisplayGone);
  }
  if (offered(available, mainDisplayID)) return mainDisplayID;
  if (available.empty()) return std::unexpected(kNoDisplay);
  return available.front();
}

std::expected<RectD, std::string> recordingSourceRect(const RectD& selection, const RectD& display) {
  const double values[] = {selection.x, selection.y, selection.width, selection.height,
                           display.x,   display.y,   display.width,   display.height};
  const bool finite = std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); });
  const bool sized = selection.width > 0 && selection.height > 0 && display.width > 0 && display.height > 0;
  const bool inside = selection.x >= display.x && selection.y >= display.y && selection.maxX() <= display.maxX() &&
                      selection.maxY() <= display.maxY();
  if (!finite || !sized || !inside) return std::unexpected(kAreaOutside);
  return RectD{selection.x - display.x, selection.y - display.y, selection.width, selection.height};
}

RectD topLeftDisplayRect(const RectD& screenFrame, std::optional<double> primaryHeight) {
  const double height = primaryHeight.value_or(screenFrame.height);
  return {screenFrame.x, height - screenFrame.y - screenFrame.height, screenFrame.width, screenFrame.height};
}

RectD bottomLeftScreenFrame(const RectD& topLeftRect, double primaryHeight) {
  // The flip is its own inverse.
  return topLeftDisplayRect(topLeftRect, primaryHeight);
}

RectD fitRect(SizeD source, SizeD target) {
  // Written so that NaN fails the test too.
  if (!(source.width > 0 && source.height > 0 && target.width > 0 && target.height > 0)) return {};
  const double scale = std::min(target.height / source.height, target.width / source.width);
  const double width = source.width * scale;
  const double height = source.height * scale;
  return {(target.width - width) * 0.5, (target.height - height) * 0.5, width, height};
}

int effectiveFrameRate(int configured, std::optional<int> maximum) {
  const int rate = std::clamp(configured, kMinimumFrameRate, kMaximumFrameRate);
  const int limit = std::max(maximum.value_or(rate), kMinimumFrameRate);
  return std::min(limit, rate);
}

VideoSize videoPixelSize(SizeD points, std::optional<double> scale) {
  const double factor = scale.value_or(kDefaultBackingScaleFactor);
  return {evenPixels(points.width * factor), evenPixels(points.height * factor)};
}

}  // namespace marvokel::daemon
