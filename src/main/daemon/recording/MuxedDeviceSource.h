#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemon/recording/CameraSystem.h"
#include "daemon/recording/media/AudioChunk.h"

namespace marvokel::thread {
class SerialQueue;
}

namespace marvokel::daemon {

// An external device that delivers video and sound together (the screen of
// an attached phone or tablet).
struct MuxedDevice {
  std::string uniqueID;
  std::string localizedName;
  friend bool operator==(const MuxedDevice&, const MuxedDevice&) = default;
};

// A capture session holding one muxed device's input and its outputs.
//
// Threads: configured and started from one thread; samples arrive on the
// queues given; the runtime error from any thread.
class MuxedDeviceSession {
 public:
  using VideoHandler = std::function<void(const CameraFrame&)>;
  using AudioHandler = std::function<void(const media::AudioChunk&)>;
  // Carries the platform's description when it has one.
  using ErrorHandler = std::function<void(std::optional<std::string>)>;

  virtual ~MuxedDeviceSession() = default;
  virtual bool canAddInput() const = 0;
  // Every frame is kept (late frames are queued, never dropped). False when refused.
  virtual bool addVideoOutput(VideoHandler onFrame, thread::SerialQueue& queue) = 0;
  // The device's own sound. False when refused.
  virtual bool addAudioOutput(AudioHandler onSamples, thread::SerialQueue& queue) = 0;
  virtual void setRuntimeErrorHandler(ErrorHandler onError) = 0;
  virtual void startRunning() = 0;
  virtual bool isRunning() const = 0;
  virtual void stopRunning() = 0;
  virtual void removeInputsAndOutputs() = 0;
};

class MuxedDeviceSource {
 public:
  virtual ~MuxedDeviceSource() = default;
  // Makes screen-capture devices visible to discovery; done before every search.
  virtual void allowScreenCaptureDevices() = 0;
  // In discovery order.
  virtual std::vector<MuxedDevice> devices() = 0;
  // A session with the device's input; fails with the platform's description.
  virtual std::expected<std::unique_ptr<MuxedDeviceSession>, std::string> openSession(const MuxedDevice& device) = 0;
};

// This system has no muxed devices: the list is always empty.
std::shared_ptr<MuxedDeviceSource> systemMuxedDevices();

}  // namespace marvokel::daemon
