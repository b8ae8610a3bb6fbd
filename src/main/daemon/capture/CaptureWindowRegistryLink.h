#pragma once

#include <cstdint>
#include <set>

namespace marvokel::daemon {

// The daemon's own windows that captures leave out, and the count of
// screenshots in progress that the recording engine waits on. Main thread.
class ScreenshotWindowRegistry {
 public:
  virtual ~ScreenshotWindowRegistry() = default;
  // Counts one more screenshot in progress; the ids of the windows to leave out.
  virtual std::set<std::uint32_t> beginScreenshot() = 0;
  // Counts one down; matches exactly one begin.
  virtual void finishScreenshot() = 0;
  // The ids to leave out, without counting a screenshot.
  virtual std::set<std::uint32_t> windowIds() = 0;
};

// The registry the capture modules use: the process-wide capture-window
// registry (tests hand the modules a registry of their own).
ScreenshotWindowRegistry& captureWindowRegistry();

}  // namespace marvokel::daemon
