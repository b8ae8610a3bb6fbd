#pragma once

#include <memory>
#include <optional>
#include <string>

#include "daemon/recording/SyncableTracker.h"
#include "daemon/recording/TrackerInput.h"

namespace marvokel::daemon {

// Writes keys.json beside a recording's video: every key press and release
// with its name, virtual key code and held modifiers. One tracker serves one
// recording after another; `start` resets it. Threads: see SyncableTracker;
// key events arrive on the main thread.
class KeyboardTracker final : public SyncableTracker {
 public:
  // This desktop's keyboard, the wall clock, the Qt main loop.
  KeyboardTracker();
  KeyboardTracker(std::shared_ptr<KeyInput> input, const TrackerClock& clock, MainExecutor mainExecutor);
  ~KeyboardTracker() override;
  KeyboardTracker(const KeyboardTracker&) = delete;
  KeyboardTracker& operator=(const KeyboardTracker&) = delete;

  // keys.json goes into the folder of `videoPath`.
  void start(const std::string& videoPath);
  void syncWithVideoStart() override;
  void pause() override;
  void resume() override;
  std::optional<std::string> stop() override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace marvokel::daemon
