#pragma once

#include <optional>
#include <string>

namespace marvokel::daemon {

// A side-file tracker of a recording (cursor.json, keys.json) whose times
// run on the recording's timeline: zero at the first video frame, paused
// time removed.
//
// Threads: `start` (on the concrete tracker), `pause`, `resume` and `stop`
// are called on the main thread; `syncWithVideoStart` from any thread (the
// screen recorder calls it from its video queue).
class SyncableTracker {
 public:
  virtual ~SyncableTracker() = default;
  // Sets time zero to now; events seen before are written at 0. Once per recording.
  virtual void syncWithVideoStart() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  // Finishes the file; its path, or none when nothing was started or the
  // file could not be written. A second stop returns none.
  virtual std::optional<std::string> stop() = 0;
};

}  // namespace marvokel::daemon
