#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "daemon/recording/MicrophoneCapture.h"
#include "support/FakeScreenStream.h"

namespace marvokel::test {

class FakeMicrophoneSystem;

// One opened fake microphone: a test emits its samples and runtime errors.
class FakeMicrophoneCapture final : public daemon::MicrophoneCapture {
 public:
  FakeMicrophoneCapture(std::shared_ptr<FakeMicrophoneSystem> system, daemon::MicrophoneDevice device,
                        std::function<void(const daemon::media::AudioChunk&)> onSamples,
                        thread::SerialQueue& micQueue, std::function<void(std::string)> onRuntimeError);
  ~FakeMicrophoneCapture() override;

  void start() override;
  void stop() override;
  std::optional<std::string> switchDevice(const daemon::MicrophoneDevice& device) override;
  daemon::MicrophoneDevice device() const override;
  const daemon::media::Clock* synchronizationClock() const override { return &clock_; }

  // Queues `chunk` on the microphone queue; false (nothing queued) unless started.
  bool emit(const daemon::media::AudioChunk& chunk);
  // Reports a failure of the running capture, as a device that goes away does.
  void failAtRuntime(const std::string& message);
  // Switches fail with `error` while it is set.
  void failSwitchesWith(std::optional<std::string> error);
  void drainMicQueue() { micQueue_.sync([] {}); }

  bool running() const;
  std::vector<daemon::MicrophoneDevice> switches() const;
  FakeClock& clock() { return clock_; }

 private:
  std::shared_ptr<FakeMicrophoneSystem> system_;
  std::function<void(const daemon::media::AudioChunk&)> onSamples_;
  thread::SerialQueue& micQueue_;
  std::function<void(std::string)> onRuntimeError_;
  FakeClock clock_;
  mutable std::mutex mutex_;  // guards the fields below
  daemon::MicrophoneDevice device_;
  std::vector<daemon::MicrophoneDevice> switches_;
  std::optional<std::string> switchError_;
  bool running_ = false;
};

// Microphones a test lists; opening one that is not listed fails, as does
// every opening while `failOpensWith` is set.
class FakeMicrophoneSystem final : public daemon::MicrophoneSystem,
                                   public std::enable_shared_from_this<FakeMicrophoneSystem> {
 public:
  static std::shared_ptr<FakeMicrophoneSystem> make(std::vector<daemon::MicrophoneDevice> devices,
                                                    std::optional<std::string> defaultID);

  std::vector<daemon::MicrophoneDevice> devices() override;
  std::optional<daemon::MicrophoneDevice> defaultDevice() override;
  std::expected<std::unique_ptr<daemon::MicrophoneCapture>, std::string> open(
      const daemon::MicrophoneDevice& device, std::function<void(const daemon::media::AudioChunk&)> onSamples,
      thread::SerialQueue& micQueue, std::function<void(std::string)> onRuntimeError) override;

  void setDevices(std::vector<daemon::MicrophoneDevice> devices, std::optional<std::string> defaultID);
  void failOpensWith(std::optional<std::string> error);
  // The newest capture still alive; null when none is.
  FakeMicrophoneCapture* latest() const;
  std::vector<daemon::MicrophoneDevice> opened() const;

 private:
  friend class FakeMicrophoneCapture;
  FakeMicrophoneSystem() = default;

  mutable std::mutex mutex_;  // guards the fields below
  std::vector<daemon::MicrophoneDevice> devices_;
  std::optional<std::string> defaultID_;
  std::optional<std::string> openError_;
  std::vector<daemon::MicrophoneDevice> opened_;
  std::vector<FakeMicrophoneCapture*> alive_;
};

}  // namespace marvokel::test
