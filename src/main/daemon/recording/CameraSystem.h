#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemon/recording/media/MediaTime.h"
#include "daemon/recording/media/PixelBuffer.h"

namespace marvokel::thread {
class SerialQueue;
}

namespace marvokel::daemon {

// A camera as discovery reports it.
struct CameraDevice {
  std::string uniqueID;
  std::string localizedName;
  friend bool operator==(const CameraDevice&, const CameraDevice&) = default;
};

// One camera image: BGRA pixels stamped with their capture time on the
// session's clock.
struct CameraFrame {
  media::PixelBufferRef image;
  media::MediaTime pts;
};

struct CameraSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const CameraSize&, const CameraSize&) = default;
};

// Why a camera could not be opened.
struct CameraInputError {
  enum class Kind { accessDenied, unavailable };
  Kind kind = Kind::unavailable;
  std::string message;
};

// A capture session holding one camera input (the device is opened by the
// time a session exists) and at most one video output.
//
// Threads: all calls come from one thread at a time (the owner serialises
// them); frames and runtime errors arrive on other threads.
class CameraSession {
 public:
  using FrameHandler = std::function<void(const CameraFrame&)>;
  using ErrorHandler = std::function<void(const std::string&)>;

  virtual ~CameraSession() = default;

  // False when the session refuses the camera input (it is held elsewhere).
  virtual bool canAddInput() const = 0;
  // The frame size of the camera's active format; none before it has one.
  virtual std::optional<CameraSize> activeFormatSize() const = 0;
  // BGRA frames to `onFrame`, called on `queue`. With `discardsLateFrames` a
  // frame that comes while the previous one is still queued or being handled
  // is dropped. False when the session cannot deliver frames.
  virtual bool addVideoOutput(FrameHandler onFrame, thread::SerialQueue& queue, bool discardsLateFrames) = 0;
  // Called once, from any thread, when the running session fails (the camera
  // went away or stopped delivering); the session is no longer running then.
  virtual void setRuntimeErrorHandler(ErrorHandler onError) = 0;
  // Blocks until the camera runs or failed to start.
  virtual void startRunning() = 0;
  virtual bool isRunning() const = 0;
  // Blocks until no further frame will be handed to the output's queue.
  virtual void stopRunning() = 0;
  // Drops the input and the output; the session delivers nothing afterwards.
  virtual void removeInputsAndOutputs() = 0;
  // The clock the frame stamps are on; none before the session has one.
  virtual const media::Clock* synchronizationClock() const = 0;
};

// The cameras of the system. Thread-safe.
class CameraSystem {
 public:
  virtual ~CameraSystem() = default;
  // In the order discovery gives them.
  virtual std::vector<CameraDevice> devices() = 0;
  virtual std::optional<CameraDevice> defaultDevice() = 0;
  // A session with a device input for `device`.
  virtual std::expected<std::unique_ptr<CameraSession>, CameraInputError> openSession(const CameraDevice& device) = 0;
};

// The cameras of this machine (V4L2).
std::shared_ptr<CameraSystem> systemCameras();

}  // namespace marvokel::daemon
