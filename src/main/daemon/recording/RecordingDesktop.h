#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "daemon/recording/RecordingWindowTarget.h"
#include "daemon/recording/RectD.h"

namespace marvokel::daemon {

// What the capture system offers to record. Frames are in global top-left
// coordinates (points).
struct ShareableDisplay {
  std::uint32_t displayID = 0;
  RectD frame;
};
struct ShareableWindow {
  std::uint32_t windowID = 0;
  RectD frame;  // the part a window recording shows
  bool onScreen = false;
};
struct ShareableContent {
  std::vector<ShareableDisplay> displays;  // main display first
  std::vector<ShareableWindow> windows;    // front first
};

// One screen of the screen list: frame with the origin at the bottom-left of
// the primary display, y upwards.
struct RecordingScreen {
  std::uint32_t number = 0;  // the display id it shows
  RectD frame;
  double backingScaleFactor = 1;
  std::optional<int> maximumFramesPerSecond;
};

// The desktop as a recording start looks at it; tests put a fake in its place.
class RecordingDesktop {
 public:
  virtual ~RecordingDesktop() = default;
  virtual std::expected<ShareableContent, std::string> shareableContent(bool onScreenWindowsOnly) = 0;
  // Primary first.
  virtual std::vector<RecordingScreen> screens() = 0;
  virtual std::uint32_t mainDisplayID() = 0;
  virtual RecordingWindowTarget::Observation observeWindow(std::uint32_t windowID) = 0;
  // The ids of `ids` that name an existing window, listed in the content or
  // not: popups, menus and our own panels can be left out of a recording too.
  virtual std::vector<std::uint32_t> existingWindows(const std::vector<std::uint32_t>& ids) = 0;
};

// The X11 desktop: displays from RandR, windows from the window manager's list.
std::shared_ptr<RecordingDesktop> x11RecordingDesktop();

// The screen showing `displayID`; none when no screen does.
const RecordingScreen* screenForDisplay(std::span<const RecordingScreen> screens, std::uint32_t displayID);

// `screen`'s frame in global top-left coordinates, flipped with the height of
// the first screen of `screens`.
RectD displayRect(const RecordingScreen& screen, std::span<const RecordingScreen> screens);

// The first display whose frame holds the midpoint of `windowFrame`.
std::optional<std::uint32_t> displayContainingWindow(std::span<const ShareableDisplay> displays,
                                                     const RectD& windowFrame);

}  // namespace marvokel::daemon
