#pragma once

namespace marvokel::daemon {

// A recorder that follows the pauses of the recording it runs beside.
class PausableRecorder {
 public:
  virtual ~PausableRecorder() = default;
  virtual bool isRecording() const = 0;
  virtual bool isPaused() const = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
};

}  // namespace marvokel::daemon
