#include "support/FakeMediaWriter.h"

#include <utility>

namespace marvokel::daemon::media {

FakeWriter::FakeWriter() = default;

FakeWriter::~FakeWriter() {
  // Held completions are dropped unrun; the queue drains what was queued.
  std::lock_guard lock(mutex_);
  heldFinishes_.clear();
}

MediaWriter::Status FakeWriter::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

std::optional<std::string> FakeWriter::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

bool FakeWriter::startWriting() {
  {
    std::lock_guard lock(mutex_);
    if (status_ != Status::unknown) return false;
    if (startError_) {
      status_ = Status::failed;
      error_ = std::exchange(startError_, std::nullopt);
    } else {
      status_ = Status::writing;
    }
  }
  changed();
  notifyObservers();
  return status() == Status::writing;
}

void FakeWriter::startSession(MediaTime sourceTime) {
  std::lock_guard lock(mutex_);
  sessionStart_ = sourceTime;
  wake_.notify_all();
}

void FakeWriter::endSession(MediaTime sourceTime) {
  std::lock_guard lock(mutex_);
  sessionEnd_ = sourceTime;
  wake_.notify_all();
}

void FakeWriter::finishWriting(std::function<void()> completion) {
  {
    std::lock_guard lock(mutex_);
    ++finishCalls_;
    wake_.notify_all();
    if (holdFinish_) {
      heldFinishes_.push_back(std::move(completion));
      return;
    }
  }
  completeFinish(std::move(completion));
}

void FakeWriter::completeFinish(std::function<void()> completion) {
  completions_.async([this, completion = std::move(completion)] {
    {
      std::lock_guard lock(mutex_);
      if (status_ == Status::writing) {
        if (finishError_) {
          status_ = Status::failed;
          error_ = finishError_;
        } else {
          status_ = Status::completed;
        }
      }
      wake_.notify_all();
    }
    notifyObservers();
    if (completion) completion();
  });
}

void FakeWriter::cancelWriting() {
  {
    std::lock_guard lock(mutex_);
    ++cancelCalls_;
    if (status_ == Status::writing || status_ == Status::unknown) status_ = Status::cancelled;
    wake_.notify_all();
  }
  notifyObservers();
}

std::uint64_t FakeWriter::addObserver(std::function<void()> changedCallback) {
  std::lock_guard lock(mutex_);
  std::uint64_t token = nextToken_++;
  observers_.emplace(token, std::move(changedCallback));
  return token;
}

void FakeWriter::removeObserver(std::uint64_t token) {
  std::lock_guard lock(mutex_);
  observers_.erase(token);
}

void FakeWriter::fail(std::string message) {
  {
    std::lock_guard lock(mutex_);
    status_ = Status::failed;
    error_ = std::move(message);
    wake_.notify_all();
  }
  notifyObservers();
}

void FakeWriter::setStatus(Status status) {
  {
    std::lock_guard lock(mutex_);
    status_ = status;
    wake_.notify_all();
  }
  notifyObservers();
}

void FakeWriter::failStartWith(std::string message) {
  std::lock_guard lock(mutex_);
  startError_ = std::move(message);
}

void FakeWriter::failFinishWith(std::string message) {
  std::lock_guard lock(mutex_);
  finishError_ = std::move(message);
}

void FakeWriter::holdFinish() {
  std::lock_guard lock(mutex_);
  holdFinish_ = true;
}

void FakeWriter::releaseFinish() {
  std::vector<std::function<void()>> held;
  {
    std::lock_guard lock(mutex_);
    holdFinish_ = false;
    held.swap(heldFinishes_);
  }
  for (auto& completion : held) completeFinish(std::move(completion));
}

void FakeWriter::notifyObservers() {
  std::vector<std::function<void()>> callbacks;
  {
    std::lock_guard lock(mutex_);
    for (auto& [token, callback] : observers_) callbacks.push_back(callback);
  }
  for (auto& callback : callbacks) callback();
}

std::optional<MediaTime> FakeWriter::sessionStart() const {
  std::lock_guard lock(mutex_);
  return sessionStart_;
}

std::optional<MediaTime> FakeWriter::sessionEnd() const {
  std::lock_guard lock(mutex_);
  return sessionEnd_;
}

int FakeWriter::finishCalls() const {
  std::lock_guard lock(mutex_);
  return finishCalls_;
}

int FakeWriter::cancelCalls() const {
  std::lock_guard lock(mutex_);
  return cancelCalls_;
}

std::size_t FakeWriter::observerCount() const {
  std::lock_guard lock(mutex_);
  return observers_.size();
}

bool FakeWriter::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) const {
  std::unique_lock lock(mutex_);
  return wake_.wait_for(lock, deadline, done);
}

FakeVideoInput::FakeVideoInput(std::shared_ptr<FakeWriter> writer, int width, int height)
    : writer_(std::move(writer)), pool_(width, height) {}

bool FakeVideoInput::isReadyForMoreMediaData() const {
  std::lock_guard lock(writer_->mutex());
  return ready_ && !finished_;
}

bool FakeVideoInput::append(const PixelBufferRef& frame, MediaTime pts) {
  if (writer_->status() != MediaWriter::Status::writing || !writer_->sessionStart()) return false;
  std::lock_guard lock(writer_->mutex());
  if (failAppends_ || finished_ || !frame) return false;
  appends_.push_back({frame, pts});
  writer_->changed();
  return true;
}

PixelBufferPool* FakeVideoInput::pixelBufferPool() {
  return writer_->status() == MediaWriter::Status::unknown ? nullptr : &pool_;
}

std::optional<MediaTime> FakeVideoInput::unwrittenSince() const {
  std::lock_guard lock(writer_->mutex());
  return unwrittenSince_;
}

void FakeVideoInput::setUnwrittenSince(std::optional<MediaTime> time) {
  std::lock_guard lock(writer_->mutex());
  unwrittenSince_ = time;
}

void FakeVideoInput::markAsFinished() {
  {
    std::lock_guard lock(writer_->mutex());
    finished_ = true;
  }
  writer_->changed();
}

void FakeVideoInput::setReady(bool ready) {
  {
    std::lock_guard lock(writer_->mutex());
    ready_ = ready;
  }
  writer_->changed();
  writer_->notifyObservers();
}

void FakeVideoInput::failAppends(bool fail) {
  std::lock_guard lock(writer_->mutex());
  failAppends_ = fail;
}

std::vector<FakeVideoInput::Append> FakeVideoInput::appends() const {
  std::lock_guard lock(writer_->mutex());
  return appends_;
}

bool FakeVideoInput::markedAsFinished() const {
  std::lock_guard lock(writer_->mutex());
  return finished_;
}

FakeAudioInput::FakeAudioInput(std::shared_ptr<FakeWriter> writer) : writer_(std::move(writer)) {}

bool FakeAudioInput::isReadyForMoreMediaData() const {
  std::lock_guard lock(writer_->mutex());
  return ready_ && !finished_ && (!readyLimit_ || appends_.size() < *readyLimit_);
}

bool FakeAudioInput::append(const AudioChunk& chunk) {
  if (writer_->status() != MediaWriter::Status::writing || !writer_->sessionStart()) return false;
  bool limitReached = false;
  {
    std::lock_guard lock(writer_->mutex());
    if (failAppends_ || finished_) return false;
    appends_.push_back(chunk);
    limitReached = readyLimit_ && appends_.size() >= *readyLimit_;
  }
  writer_->changed();
  if (limitReached) writer_->notifyObservers();
  return true;
}

void FakeAudioInput::markAsFinished() {
  {
    std::lock_guard lock(writer_->mutex());
    finished_ = true;
  }
  writer_->changed();
}

void FakeAudioInput::setReady(bool ready) {
  {
    std::lock_guard lock(writer_->mutex());
    ready_ = ready;
  }
  writer_->changed();
  writer_->notifyObservers();
}

void FakeAudioInput::failAppends(bool fail) {
  std::lock_guard lock(writer_->mutex());
  failAppends_ = fail;
}

void FakeAudioInput::setReadyLimit(std::optional<std::size_t> appends) {
  {
    std::lock_guard lock(writer_->mutex());
    readyLimit_ = appends;
  }
  writer_->notifyObservers();
}

std::vector<AudioChunk> FakeAudioInput::appends() const {
  std::lock_guard lock(writer_->mutex());
  return appends_;
}

bool FakeAudioInput::markedAsFinished() const {
  std::lock_guard lock(writer_->mutex());
  return finished_;
}

std::expected<MovieWriterHandle, std::string> FakeWriterFactory::movie(const MovieWriterSettings& settings) {
  std::lock_guard lock(mutex_);
  if (auto it = creationErrors_.find(settings.path); it != creationErrors_.end()) {
    std::string error = it->second;
    creationErrors_.erase(it);
    return std::unexpected(error);
  }
  auto writer = std::make_shared<FakeWriter>();
  auto video = std::make_shared<FakeVideoInput>(writer, settings.width, settings.height);
  movies_.push_back({settings, writer, video});
  return MovieWriterHandle{writer, video};
}

std::expected<AudioWriterHandle, std::string> FakeWriterFactory::audio(const AudioWriterSettings& settings) {
  std::lock_guard lock(mutex_);
  if (auto it = creationErrors_.find(settings.path); it != creationErrors_.end()) {
    std::string error = it->second;
    creationErrors_.erase(it);
    return std::unexpected(error);
  }
  auto writer = std::make_shared<FakeWriter>();
  auto input = std::make_shared<FakeAudioInput>(writer);
  audios_.push_back({settings, writer, input});
  return AudioWriterHandle{writer, input};
}

void FakeWriterFactory::failCreation(std::string path, std::string error) {
  std::lock_guard lock(mutex_);
  creationErrors_[std::move(path)] = std::move(error);
}

std::vector<FakeWriterFactory::Movie> FakeWriterFactory::movies() const {
  std::lock_guard lock(mutex_);
  return movies_;
}

std::vector<FakeWriterFactory::Audio> FakeWriterFactory::audios() const {
  std::lock_guard lock(mutex_);
  return audios_;
}

std::optional<FakeWriterFactory::Audio> FakeWriterFactory::audioFor(const std::string& path) const {
  std::lock_guard lock(mutex_);
  for (auto it = audios_.rbegin(); it != audios_.rend(); ++it)
    if (it->settings.path == path) return *it;
  return std::nullopt;
}

}  // namespace marvokel::daemon::media
