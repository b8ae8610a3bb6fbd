#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "daemon/recording/RectD.h"

namespace marvokel::daemon {

// The pure rules that turn a recording target into capture geometry. Errors
// are the messages of configuration errors.

// The display to record: the recorded window's display, else the requested
// one, else the main display when it is offered, else the first offered.
std::expected<std::uint32_t, std::string> recordingDisplayID(std::span<const std::uint32_t> available,
                                                             std::optional<std::uint32_t> windowDisplayID,
                                                             std::optional<std::uint32_t> requestedDisplayID,
                                                             std::uint32_t mainDisplayID);

// `selection` (global top-left) relative to the top-left corner of `display`
// (same space); it must lie entirely within the display.
std::expected<RectD, std::string> recordingSourceRect(const RectD& selection, const RectD& display);

// A screen frame as the screen list gives it (origin at the bottom-left of
// the primary display, y upwards) in global top-left coordinates.
// `primaryHeight` is the height of the first screen of the list; without one
// the frame's own height stands in.
RectD topLeftDisplayRect(const RectD& screenFrame, std::optional<double> primaryHeight);
// The inverse, for turning top-left display rectangles into screen frames.
RectD bottomLeftScreenFrame(const RectD& topLeftRect, double primaryHeight);

// The largest copy of `source` with its aspect ratio inside `target`, centred;
// the zero rectangle when a dimension is not positive.
RectD fitRect(SizeD source, SizeD target);

// The rate to capture at: `configured` within 1...240, no faster than the
// display's `maximum` (when known; at least 1).
int effectiveFrameRate(int configured, std::optional<int> maximum);

struct VideoSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const VideoSize&, const VideoSize&) = default;
};

// The scale a display without a matching screen is recorded at.
inline constexpr double kDefaultBackingScaleFactor = 2.0;

// Pixels of a video of `points` at `scale` (the default when there is no
// screen): truncated toward zero, then rounded down to even numbers, as the
// encoder needs.
VideoSize videoPixelSize(SizeD points, std::optional<double> scale);

}  // namespace marvokel::daemon
