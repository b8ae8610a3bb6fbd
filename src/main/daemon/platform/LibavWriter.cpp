#include "daemon/platform/LibavWriter.h"

#include <vector>

namespace marvokel::daemon::libav {

Writer::Writer(std::string threadName, std::unique_ptr<OutputFile> file, std::unique_ptr<Track> track,
               std::size_t queueLimit)
    : queueLimit_(queueLimit), file_(std::move(file)), track_(std::move(track)), queue_(std::move(threadName)) {}

Writer::~Writer() = default;

media::MediaWriter::Status Writer::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

std::optional<std::string> Writer::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

bool Writer::startWriting() {
  {
    std::lock_guard lock(mutex_);
    if (status_ != Status::unknown) return false;
  }
  std::optional<std::string> headerError;
  queue_.sync([&] { headerError = file_->writeHeader(); });
  {
    std::lock_guard lock(mutex_);
    if (status_ == Status::unknown) {
      status_ = headerError ? Status::failed : Status::writing;
      error_ = headerError;
    }
  }
  notify();
  return !headerError;
}

void Writer::startSession(media::MediaTime sourceTime) {
  std::lock_guard lock(mutex_);
  if (!sessionStart_ && sourceTime.isNumeric()) sessionStart_ = sourceTime;
}

void Writer::endSession(media::MediaTime sourceTime) {
  // In order with the jobs already queued.
  queue_.async([self = shared_from_this(), sourceTime] { self->end_ = sourceTime; });
}

void Writer::finishWriting(std::function<void()> completion) {
  {
    std::lock_guard lock(mutex_);
    inputFinished_ = true;
  }
  queue_.async([self = shared_from_this(), completion = std::move(completion)] {
    std::optional<media::MediaTime> start;
    bool writing = false;
    {
      std::lock_guard lock(self->mutex_);
      writing = self->status_ == Status::writing;
      start = self->sessionStart_;
    }
    if (writing) {
      std::optional<media::MediaTime> end;
      if (self->end_ && start) end = *self->end_ - *start;
      std::optional<std::string> problem = self->track_->finish(end);
      std::optional<std::string> fileProblem = self->file_->finish();
      if (!problem) problem = fileProblem;
      {
        std::lock_guard lock(self->mutex_);
        // A cancel that came in meanwhile stays the outcome.
        if (self->status_ == Status::writing) {
          self->status_ = problem ? Status::failed : Status::completed;
          self->error_ = problem;
        }
      }
      self->notify();
    }
    if (completion) completion();
  });
}

void Writer::cancelWriting() {
  {
    std::lock_guard lock(mutex_);
    if (status_ == Status::completed || status_ == Status::cancelled) return;
    status_ = Status::cancelled;
    inputFinished_ = true;
  }
  queue_.sync([this] { file_->discard(); });
  notify();
}

std::uint64_t Writer::addObserver(std::function<void()> changed) {
  std::lock_guard lock(mutex_);
  std::uint64_t token = nextToken_++;
  observers_.emplace(token, std::move(changed));
  return token;
}

void Writer::removeObserver(std::uint64_t token) {
  std::lock_guard lock(mutex_);
  observers_.erase(token);
}

bool Writer::inputReady() const {
  std::lock_guard lock(mutex_);
  return status_ == Status::writing && !inputFinished_ && pending_ < queueLimit_;
}

std::optional<media::MediaTime> Writer::acceptingSince() const {
  std::lock_guard lock(mutex_);
  if (status_ != Status::writing || inputFinished_) return std::nullopt;
  return sessionStart_;
}

Writer::Submitted Writer::submit(std::function<std::optional<std::string>()> job) {
  bool becameBusy = false;
  {
    std::lock_guard lock(mutex_);
    if (status_ != Status::writing || inputFinished_ || !sessionStart_ || pending_ >= queueLimit_)
      return Submitted::refused;
    ++pending_;
    becameBusy = pending_ == queueLimit_;
  }
  queue_.async([self = shared_from_this(), job = std::move(job)] { self->run(job); });
  return becameBusy ? Submitted::acceptedNowBusy : Submitted::accepted;
}

void Writer::run(const std::function<std::optional<std::string>()>& job) {
  std::optional<std::string> problem;
  if (status() == Status::writing) problem = job();
  bool becameReady = false;
  {
    std::lock_guard lock(mutex_);
    becameReady = pending_ == queueLimit_;
    --pending_;
  }
  if (problem) fail(std::move(*problem));
  if (becameReady) notify();
}

void Writer::finishInput() {
  {
    std::lock_guard lock(mutex_);
    if (inputFinished_) return;
    inputFinished_ = true;
  }
  notify();
}

void Writer::fail(std::string message) {
  {
    std::lock_guard lock(mutex_);
    if (status_ != Status::writing) return;
    status_ = Status::failed;
    error_ = std::move(message);
  }
  notify();
}

void Writer::notify() {
  std::vector<std::function<void()>> callbacks;
  {
    std::lock_guard lock(mutex_);
    callbacks.reserve(observers_.size());
    for (const auto& entry : observers_) callbacks.push_back(entry.second);
  }
  for (const auto& callback : callbacks) callback();
}

}  // namespace marvokel::daemon::libav
