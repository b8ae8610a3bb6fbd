#include "support/FakeMicrophoneSystem.h"

#include <algorithm>

namespace marvokel::test {

FakeMicrophoneCapture::FakeMicrophoneCapture(std::shared_ptr<FakeMicrophoneSystem> system,
                                             daemon::MicrophoneDevice device,
                                             std::function<void(const daemon::media::AudioChunk&)> onSamples,
                                             thread::SerialQueue& micQueue,
                                             std::function<void(std::string)> onRuntimeError)
    : system_(std::move(system)),
      onSamples_(std::move(onSamples)),
      micQueue_(micQueue),
      onRuntimeError_(std::move(onRuntimeError)),
      device_(std::move(device)) {
  std::lock_guard lock(system_->mutex_);
  system_->alive_.push_back(this);
}

FakeMicrophoneCapture::~FakeMicrophoneCapture() {
  std::lock_guard lock(system_->mutex_);
  std::erase(system_->alive_, this);
}

void FakeMicrophoneCapture::start() {
  std::lock_guard lock(mutex_);
  running_ = true;
}

void FakeMicrophoneCapture::stop() {
  std::lock_guard lock(mutex_);
  running_ = false;
}

std::optional<std::string> FakeMicrophoneCapture::switchDevice(const daemon::MicrophoneDevice& device) {
  std::lock_guard lock(mutex_);
  switches_.push_back(device);
  if (switchError_) return switchError_;
  device_ = device;
  return std::nullopt;
}

void FakeMicrophoneCapture::failSwitchesWith(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  switchError_ = std::move(error);
}

daemon::MicrophoneDevice FakeMicrophoneCapture::device() const {
  std::lock_guard lock(mutex_);
  return device_;
}

bool FakeMicrophoneCapture::emit(const daemon::media::AudioChunk& chunk) {
  if (!running()) return false;
  micQueue_.async([onSamples = onSamples_, chunk] { onSamples(chunk); });
  return true;
}

void FakeMicrophoneCapture::failAtRuntime(const std::string& message) {
  {
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  if (onRuntimeError_) onRuntimeError_(message);
}

bool FakeMicrophoneCapture::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::vector<daemon::MicrophoneDevice> FakeMicrophoneCapture::switches() const {
  std::lock_guard lock(mutex_);
  return switches_;
}

std::shared_ptr<FakeMicrophoneSystem> FakeMicrophoneSystem::make(std::vector<daemon::MicrophoneDevice> devices,
                                                                 std::optional<std::string> defaultID) {
  std::shared_ptr<FakeMicrophoneSystem> system(new FakeMicrophoneSystem());
  system->setDevices(std::move(devices), std::move(defaultID));
  return system;
}

std::vector<daemon::MicrophoneDevice> FakeMicrophoneSystem::devices() {
  std::lock_guard lock(mutex_);
  return devices_;
}

std::optional<daemon::MicrophoneDevice> FakeMicrophoneSystem::defaultDevice() {
  std::lock_guard lock(mutex_);
  for (const auto& d : devices_) {
    if (d.uniqueID == defaultID_) return d;
  }
  return std::nullopt;
}

std::expected<std::unique_ptr<daemon::MicrophoneCapture>, std::string> FakeMicrophoneSystem::open(
    const daemon::MicrophoneDevice& device, std::function<void(const daemon::media::AudioChunk&)> onSamples,
    thread::SerialQueue& micQueue, std::function<void(std::string)> onRuntimeError) {
  {
    std::lock_guard lock(mutex_);
    if (openError_) return std::unexpected(*openError_);
    if (std::find(devices_.begin(), devices_.end(), device) == devices_.end()) {
      return std::unexpected("No such microphone: " + device.uniqueID);
    }
    opened_.push_back(device);
  }
  return std::make_unique<FakeMicrophoneCapture>(shared_from_this(), device, std::move(onSamples), micQueue,
                                                 std::move(onRuntimeError));
}

void FakeMicrophoneSystem::setDevices(std::vector<daemon::MicrophoneDevice> devices,
                                      std::optional<std::string> defaultID) {
  std::lock_guard lock(mutex_);
  devices_ = std::move(devices);
  defaultID_ = std::move(defaultID);
}

void FakeMicrophoneSystem::failOpensWith(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  openError_ = std::move(error);
}

FakeMicrophoneCapture* FakeMicrophoneSystem::latest() const {
  std::lock_guard lock(mutex_);
  return alive_.empty() ? nullptr : alive_.back();
}

std::vector<daemon::MicrophoneDevice> FakeMicrophoneSystem::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace marvokel::test
