#include "support/FakeScreenStream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace marvokel::test {

using daemon::StreamError;

FakeScreenStream::FakeScreenStream(daemon::StreamFilter filter, daemon::StreamConfiguration configuration,
                                   daemon::ScreenStreamOutput& output, thread::SerialQueue& handlerQueue,
                                   std::shared_ptr<FakeStreamRegistry> registry)
    : configuration_(configuration),
      output_(output),
      handlerQueue_(handlerQueue),
      registry_(std::move(registry)),
      filter_(std::move(filter)),
      audioEnabled_(configuration.capturesAudio) {
  if (registry_) {
    std::lock_guard lock(registry_->mutex);
    registry_->alive.push_back(this);
  }
}

FakeScreenStream::~FakeScreenStream() {
  if (registry_) {
    std::lock_guard lock(registry_->mutex);
    std::erase(registry_->alive, this);
  }
}

void FakeScreenStream::answer(std::function<void(std::optional<StreamError>)> done, std::optional<StreamError> error) {
  if (done) answers_.async([done = std::move(done), error] { done(error); });
}

void FakeScreenStream::startCapture(std::function<void(std::optional<StreamError>)> done) {
  std::unique_lock lock(mutex_);
  ++startCalls_;
  if (holdStart_) {
    heldStart_ = std::move(done);
    return;
  }
  const auto error = startError_;
  running_ = !error;
  lock.unlock();
  answer(std::move(done), error);
}

void FakeScreenStream::holdStart() {
  std::lock_guard lock(mutex_);
  holdStart_ = true;
}

void FakeScreenStream::completeStart() {
  std::unique_lock lock(mutex_);
  holdStart_ = false;
  auto done = std::exchange(heldStart_, nullptr);
  const auto error = startError_;
  running_ = !error;
  lock.unlock();
  answer(std::move(done), error);
}

void FakeScreenStream::stopCapture(std::function<void(std::optional<StreamError>)> done) {
  std::unique_lock lock(mutex_);
  ++stopCalls_;
  const auto error = stopError_;
  running_ = false;
  lock.unlock();
  answer(std::move(done), error);
}

void FakeScreenStream::updateContentFilter(daemon::StreamFilter filter,
                                           std::function<void(std::optional<StreamError>)> done) {
  std::unique_lock lock(mutex_);
  filterUpdates_.push_back(filter);
  const auto error = updateError_;
  if (!error) filter_ = std::move(filter);
  lock.unlock();
  answer(std::move(done), error);
}

void FakeScreenStream::setAudioEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  audioEnabled_ = enabled;
}

void FakeScreenStream::failStartWith(std::optional<StreamError> error) {
  std::lock_guard lock(mutex_);
  startError_ = std::move(error);
}

void FakeScreenStream::failStopWith(std::optional<StreamError> error) {
  std::lock_guard lock(mutex_);
  stopError_ = std::move(error);
}

void FakeScreenStream::failFilterUpdatesWith(std::optional<StreamError> error) {
  std::lock_guard lock(mutex_);
  updateError_ = std::move(error);
}

bool FakeScreenStream::emitFrame(daemon::ScreenSample sample) {
  if (!running()) return false;
  handlerQueue_.async([&output = output_, sample = std::move(sample)] { output.streamDidOutputScreen(sample); });
  return true;
}

bool FakeScreenStream::emitFrame(daemon::media::MediaTime pts, std::uint32_t argb, daemon::FrameInfo::Status status) {
  auto image = std::make_shared<daemon::media::PixelBuffer>(
      daemon::media::PixelBuffer::black(configuration_.width, configuration_.height));
  for (int y = 0; y < image->height; ++y) {
    std::uint8_t* row = image->row(y);
    for (int x = 0; x < image->width; ++x) std::memcpy(row + x * 4, &argb, 4);  // little-endian: B, G, R, A
  }
  daemon::FrameInfo info;
  info.status = status;
  info.contentRect = {0, 0, double(configuration_.width), double(configuration_.height)};
  return emitFrame(daemon::ScreenSample{std::move(image), pts, info});
}

bool FakeScreenStream::emitAudio(const daemon::media::AudioChunk& chunk) {
  {
    std::lock_guard lock(mutex_);
    if (!running_ || !audioEnabled_) return false;
  }
  handlerQueue_.async([&output = output_, chunk] { output.streamDidOutputAudio(chunk); });
  return true;
}

void FakeScreenStream::failWhileRunning(StreamError error) {
  {
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  answers_.async([&output = output_, error] { output.streamDidStop(error); });
  answers_.sync([] {});
}

void FakeScreenStream::drainHandlerQueue() { handlerQueue_.sync([] {}); }

daemon::StreamFilter FakeScreenStream::filter() const {
  std::lock_guard lock(mutex_);
  return filter_;
}

std::vector<daemon::StreamFilter> FakeScreenStream::filterUpdates() const {
  std::lock_guard lock(mutex_);
  return filterUpdates_;
}

bool FakeScreenStream::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

bool FakeScreenStream::audioEnabled() const {
  std::lock_guard lock(mutex_);
  return audioEnabled_;
}

int FakeScreenStream::startCalls() const {
  std::lock_guard lock(mutex_);
  return startCalls_;
}

int FakeScreenStream::stopCalls() const {
  std::lock_guard lock(mutex_);
  return stopCalls_;
}

std::unique_ptr<daemon::ScreenStream> FakeScreenStreamFactory::make(daemon::StreamFilter filter,
                                                                    daemon::StreamConfiguration configuration,
                                                                    daemon::ScreenStreamOutput& output,
                                                                    thread::SerialQueue& handlerQueue) {
  auto stream = std::make_unique<FakeScreenStream>(std::move(filter), configuration, output, handlerQueue, registry_);
  ++made_;
  if (script_) script_(*stream);
  return stream;
}

void FakeScreenStreamFactory::onMake(std::function<void(FakeScreenStream&)> script) { script_ = std::move(script); }

FakeScreenStream* FakeScreenStreamFactory::latest() const {
  std::lock_guard lock(registry_->mutex);
  return registry_->alive.empty() ? nullptr : registry_->alive.back();
}

int FakeScreenStreamFactory::made() const { return made_; }

}  // namespace marvokel::test
