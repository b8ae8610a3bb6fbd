#include "support/SyntheticMuxedDevice.h"

#include "common/thread/SerialQueue.h"

namespace marvokel::daemon {

class SyntheticMuxedSession final : public MuxedDeviceSession {
 public:
  SyntheticMuxedSession(std::shared_ptr<SyntheticMuxedFeed> feed, SyntheticMuxedDevices::Behaviour behaviour)
      : feed_(std::move(feed)), behaviour_(behaviour) {}
  ~SyntheticMuxedSession() override { removeInputsAndOutputs(); }

  bool canAddInput() const override { return !behaviour_.refuseInput; }
  bool addVideoOutput(VideoHandler onFrame, thread::SerialQueue& queue) override {
    if (behaviour_.refuseVideo) return false;
    std::lock_guard lock(feed_->mutex_);
    feed_->onFrame_ = std::move(onFrame);
    feed_->videoQueue_ = &queue;
    return true;
  }
  bool addAudioOutput(AudioHandler onSamples, thread::SerialQueue& queue) override {
    if (behaviour_.refuseAudio) return false;
    std::lock_guard lock(feed_->mutex_);
    feed_->onAudio_ = std::move(onSamples);
    feed_->audioQueue_ = &queue;
    return true;
  }
  void setRuntimeErrorHandler(ErrorHandler onError) override {
    std::lock_guard lock(feed_->mutex_);
    feed_->onError_ = std::move(onError);
  }
  void startRunning() override {
    std::lock_guard lock(feed_->mutex_);
    feed_->running_ = true;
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
    feed_->onAudio_ = nullptr;
    feed_->onError_ = nullptr;
    feed_->videoQueue_ = nullptr;
    feed_->audioQueue_ = nullptr;
  }

 private:
  std::shared_ptr<SyntheticMuxedFeed> feed_;
  SyntheticMuxedDevices::Behaviour behaviour_;
};

bool SyntheticMuxedFeed::deliverFrame(media::MediaTime pts, int width, int height) {
  MuxedDeviceSession::VideoHandler handler;
  thread::SerialQueue* queue = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!running_ || !onFrame_) return false;
    handler = onFrame_;
    queue = videoQueue_;
  }
  auto image = std::make_shared<media::PixelBuffer>(media::PixelBuffer::black(width, height));
  queue->async([handler, frame = CameraFrame{image, pts}] { handler(frame); });
  queue->sync([] {});
  return true;
}

bool SyntheticMuxedFeed::deliverAudio(const media::AudioChunk& chunk) {
  MuxedDeviceSession::AudioHandler handler;
  thread::SerialQueue* queue = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!running_ || !onAudio_) return false;
    handler = onAudio_;
    queue = audioQueue_;
  }
  queue->async([handler, chunk] { handler(chunk); });
  queue->sync([] {});
  return true;
}

void SyntheticMuxedFeed::failAtRuntime(std::optional<std::string> description) {
  MuxedDeviceSession::ErrorHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = onError_;
  }
  if (handler) handler(std::move(description));
}

bool SyntheticMuxedFeed::isRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}
bool SyntheticMuxedFeed::isRemoved() const {
  std::lock_guard lock(mutex_);
  return removed_;
}
bool SyntheticMuxedFeed::hasAudioOutput() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(onAudio_);
}

void SyntheticMuxedDevices::allowScreenCaptureDevices() {
  std::lock_guard lock(mutex_);
  ++allowCalls_;
}

std::vector<MuxedDevice> SyntheticMuxedDevices::devices() {
  std::lock_guard lock(mutex_);
  return devices_;
}

std::expected<std::unique_ptr<MuxedDeviceSession>, std::string> SyntheticMuxedDevices::openSession(
    const MuxedDevice& device) {
  std::lock_guard lock(mutex_);
  opened_.push_back(device);
  auto feed = std::make_shared<SyntheticMuxedFeed>();
  feeds_.push_back(feed);
  return std::make_unique<SyntheticMuxedSession>(feed, behaviour_);
}

void SyntheticMuxedDevices::setBehaviour(Behaviour behaviour) {
  std::lock_guard lock(mutex_);
  behaviour_ = behaviour;
}

int SyntheticMuxedDevices::allowCalls() const {
  std::lock_guard lock(mutex_);
  return allowCalls_;
}

std::vector<MuxedDevice> SyntheticMuxedDevices::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

std::shared_ptr<SyntheticMuxedFeed> SyntheticMuxedDevices::lastFeed() const {
  std::lock_guard lock(mutex_);
  return feeds_.empty() ? nullptr : feeds_.back();
}

media::AudioChunk silentChunk(media::MediaTime pts, std::int64_t frames) {
  media::AudioFormat format;
  return media::makeAudioChunk(format, std::vector<std::uint8_t>(std::size_t(frames) * format.bytesPerFrame(), 0), pts);
}

}  // namespace marvokel::daemon
