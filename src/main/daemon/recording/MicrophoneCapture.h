#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/thread/SerialQueue.h"
#include "daemon/recording/media/AudioChunk.h"
#include "daemon/recording/media/MediaTime.h"

namespace marvokel::daemon {

struct MicrophoneDevice {
  std::string uniqueID;  // stable: what opening and switching use
  std::string name;      // for people
  friend bool operator==(const MicrophoneDevice&, const MicrophoneDevice&) = default;
};

// The capture of one microphone at a time. Samples stop when it is dropped.
class MicrophoneCapture {
 public:
  virtual ~MicrophoneCapture() = default;
  virtual void start() = 0;
  virtual void stop() = 0;
  // Carries on with another device on the same clock (no new anchoring
  // needed). On failure (the error text) the old device stays.
  virtual std::optional<std::string> switchDevice(const MicrophoneDevice&) = 0;
  // The device samples come from now.
  virtual MicrophoneDevice device() const = 0;
  virtual const media::Clock* synchronizationClock() const = 0;
};

class MicrophoneSystem {
 public:
  virtual ~MicrophoneSystem() = default;
  virtual std::vector<MicrophoneDevice> devices() = 0;
  virtual std::optional<MicrophoneDevice> defaultDevice() = 0;
  // Samples go to `onSamples` on `micQueue`, and so does a failure of the
  // running capture (device gone, server gone) to `onRuntimeError`, once.
  // `micQueue` must outlive the capture.
  virtual std::expected<std::unique_ptr<MicrophoneCapture>, std::string> open(
      const MicrophoneDevice&, std::function<void(const media::AudioChunk&)> onSamples, thread::SerialQueue& micQueue,
      std::function<void(std::string)> onRuntimeError) = 0;
};

// Microphones of the sound server: its sources that are not an output's monitor.
std::shared_ptr<MicrophoneSystem> pulseMicrophoneSystem();

// The microphone to open for a requested name and id: the first device whose
// name equals `name`, else the first whose name contains it or lies within
// it; else the device whose id equals `id`; else the default. Empty texts
// never match. "No microphone found" when nothing is left.
std::expected<MicrophoneDevice, std::string> resolveMicrophoneDevice(MicrophoneSystem&,
                                                                     const std::optional<std::string>& deviceId,
                                                                     const std::optional<std::string>& deviceName);

}  // namespace marvokel::daemon
