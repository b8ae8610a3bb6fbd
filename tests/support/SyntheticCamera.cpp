#include "support/SyntheticCamera.h"

#include <chrono>

#include "common/thread/SerialQueue.h"

namespace marvokel::daemon {
namespace {

constexpr auto kWaitDeadline = std::chrono::seconds(5);

}  // namespace

class SyntheticCameraSession final : public CameraSession {
 public:
  SyntheticCameraSession(std::shared_ptr<SyntheticCameraFeed> feed, SyntheticCameraSystem::Behaviour behaviour)
      : feed_(std::move(feed)), behaviour_(behaviour) {}
  ~SyntheticCameraSession() override {
    stopRunning();
    removeInputsAndOutputs();
  }

  bool canAddInput() const override { return !behaviour_.refuseInput; }
  std::optional<CameraSize> activeFormatSize() const override { return behaviour_.formatSize; }
  bool addVideoOutput(FrameHandler onFrame, thread::SerialQueue& queue, bool discardsLateFrames) override {
    if (behaviour_.refuseOutput) return false;
    std::lock_guard lock(feed_->mutex_);
    feed_->onFrame_ = std::move(onFrame);
    feed_->queue_ = &queue;
    feed_->discardsLate_ = discardsLateFrames;
    return true;
  }
  void setRuntimeErrorHandler(ErrorHandler onError) override {
    std::lock_guard lock(feed_->mutex_);
    feed_->onError_ = std::move(onError);
  }
  void startRunning() override {
    std::unique_lock lock(feed_->mutex_);
    if (feed_->holdStart_) {
      feed_->startHeld_ = true;
      feed_->changed_.notify_all();
      feed_->changed_.wait(lock, [&] { return !feed_->holdStart_; });
      feed_->startHeld_ = false;
    }
    feed_->running_ = !behaviour_.failToRun && !feed_->removed_;
    feed_->changed_.notify_all();
  }
  bool isRunning() const override {
    std::lock_guard lock(feed_->mutex_);
    return feed_->running_;
  }
  void stopRunning() override {
    std::lock_guard lock(feed_->mutex_);
    feed_->running_ = false;
  }
  void removeInputsAndOutputs() override {
    std::lock_guard lock(feed_->mutex_);
    feed_->running_ = false;
    feed_->removed_ = true;
    feed_->onFrame_ = nullptr;
    feed_->queue_ = nullptr;
    feed_->onError_ = nullptr;
  }
  const media::Clock* synchronizationClock() const override {
    if (behaviour_.noClock) return nullptr;
    return behaviour_.clock != nullptr ? behaviour_.clock : &media::monotonicClock();
  }

 private:
  std::shared_ptr<SyntheticCameraFeed> feed_;
  SyntheticCameraSystem::Behaviour behaviour_;
};

bool SyntheticCameraFeed::deliver(media::MediaTime pts, int width, int height, std::uint8_t blue, std::uint8_t green,
                                  std::uint8_t red) {
  auto image = std::make_shared<media::PixelBuffer>();
  image->width = width;
  image->height = height;
  image->stride = width * 4;
  image->bytes.resize(std::size_t(image->stride) * std::size_t(height));
  for (std::size_t i = 0; i < image->bytes.size(); i += 4) {
    image->bytes[i] = blue;
    image->bytes[i + 1] = green;
    image->bytes[i + 2] = red;
    image->bytes[i + 3] = 255;
  }
  return deliver(CameraFrame{std::move(image), pts});
}

bool SyntheticCameraFeed::deliver(const CameraFrame& frame) {
  CameraSession::FrameHandler handler;
  thread::SerialQueue* queue = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!running_ || !onFrame_ || queue_ == nullptr) return false;
    handler = onFrame_;
    queue = queue_;
  }
  queue->async([handler, frame] { handler(frame); });
  queue->sync([] {});
  return true;
}

void SyntheticCameraFeed::failAtRuntime(const std::string& message) {
  CameraSession::ErrorHandler handler;
  {
    std::lock_guard lock(mutex_);
    running_ = false;
    handler = onError_;
  }
  if (handler) handler(message);
}

void SyntheticCameraFeed::holdStart() {
  std::lock_guard lock(mutex_);
  holdStart_ = true;
}

void SyntheticCameraFeed::releaseStart() {
  std::lock_guard lock(mutex_);
  holdStart_ = false;
  changed_.notify_all();
}

bool SyntheticCameraFeed::waitUntilStartHeld() {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kWaitDeadline, [&] { return startHeld_; });
}

bool SyntheticCameraFeed::isRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}
bool SyntheticCameraFeed::isRemoved() const {
  std::lock_guard lock(mutex_);
  return removed_;
}
bool SyntheticCameraFeed::discardsLateFrames() const {
  std::lock_guard lock(mutex_);
  return discardsLate_;
}

SyntheticCameraSystem::SyntheticCameraSystem(std::vector<CameraDevice> devices) : devices_(std::move(devices)) {
  if (!devices_.empty()) default_ = devices_.front();
}

std::vector<CameraDevice> SyntheticCameraSystem::devices() {
  std::lock_guard lock(mutex_);
  return devices_;
}

std::optional<CameraDevice> SyntheticCameraSystem::defaultDevice() {
  std::lock_guard lock(mutex_);
  return default_;
}

std::expected<std::unique_ptr<CameraSession>, CameraInputError> SyntheticCameraSystem::openSession(
    const CameraDevice& device) {
  std::lock_guard lock(mutex_);
  if (behaviour_.openError) return std::unexpected(*behaviour_.openError);
  auto feed = std::make_shared<SyntheticCameraFeed>(device);
  if (behaviour_.holdStarts) feed->holdStart();
  feeds_.push_back(feed);
  changed_.notify_all();
  return std::make_unique<SyntheticCameraSession>(feed, behaviour_);
}

void SyntheticCameraSystem::setDevices(std::vector<CameraDevice> devices, std::optional<CameraDevice> defaultDevice) {
  std::lock_guard lock(mutex_);
  devices_ = std::move(devices);
  default_ = std::move(defaultDevice);
}

void SyntheticCameraSystem::setBehaviour(Behaviour behaviour) {
  std::lock_guard lock(mutex_);
  behaviour_ = behaviour;
}

std::vector<std::shared_ptr<SyntheticCameraFeed>> SyntheticCameraSystem::feeds() const {
  std::lock_guard lock(mutex_);
  return feeds_;
}

std::shared_ptr<SyntheticCameraFeed> SyntheticCameraSystem::lastFeed() const {
  std::lock_guard lock(mutex_);
  return feeds_.empty() ? nullptr : feeds_.back();
}

bool SyntheticCameraSystem::waitForFeeds(std::size_t count) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kWaitDeadline, [&] { return feeds_.size() >= count; });
}

}  // namespace marvokel::daemon
