#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "daemon/recording/RecordingRecords.h"
#include "daemon/recording/SyncableTracker.h"
#include "daemon/recording/TrackerInput.h"

namespace marvokel::daemon {

// The kinds of system cursor cursor.json names; values are stable.
enum class CursorType {
  arrow = 0,
  pointingHand = 1,
  openHand = 2,
  closedHand = 3,
  iBeam = 4,
  crosshair = 5,
  resizeLeftRight = 6,
  resizeUpDown = 7,
};
std::string_view wireName(CursorType type);
std::optional<CursorType> cursorTypeFromWireName(std::string_view name);

// Writes cursor.json beside a recording's video: pointer moves (as fractions
// of the recorded frame), left and right presses and releases, and the kind
// of cursor shown. One tracker serves one recording after another; `start`
// resets it. Threads: see SyncableTracker. The tracker polls the pointer
// every 16 ms from a timer thread of its own, handing each poll to the main
// thread.
class CursorTracker final : public SyncableTracker {
 public:
  static constexpr int pollingIntervalMs = 16;
  static constexpr double movementThreshold = 0.001;

  // This desktop's pointer, the wall clock, the Qt main loop.
  CursorTracker();
  CursorTracker(std::shared_ptr<PointerInput> input, const TrackerClock& clock, MainExecutor mainExecutor);
  ~CursorTracker() override;
  CursorTracker(const CursorTracker&) = delete;
  CursorTracker& operator=(const CursorTracker&) = delete;

  // `bounds`: the recorded region in global coordinates; cursor.json goes
  // into the folder of `videoPath`; `windowID`: the recorded window, if any.
  void start(RecordingRect bounds, const std::string& videoPath, std::optional<std::uint32_t> windowID);
  void syncWithVideoStart() override;
  void pause() override;
  void resume() override;
  std::optional<std::string> stop() override;

  // One pointer poll, as the timer runs it (main thread).
  void pollCursorPosition();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace marvokel::daemon
