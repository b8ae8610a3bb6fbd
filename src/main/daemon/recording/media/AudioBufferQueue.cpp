#include "daemon/recording/media/AudioBufferQueue.h"

#include <utility>

namespace marvokel::daemon::media {

std::shared_ptr<AudioBufferQueue> AudioBufferQueue::make(std::shared_ptr<MediaWriter> writer,
                                                         std::shared_ptr<AudioInput> input,
                                                         std::int64_t maximumQueuedBytes, Prefix prefix,
                                                         Adjust adjust, OnWrite onWrite, OnFailure onFailure) {
  std::shared_ptr<AudioBufferQueue> queue(new AudioBufferQueue(std::move(writer), std::move(input), maximumQueuedBytes,
                                                               std::move(prefix), std::move(adjust),
                                                               std::move(onWrite), std::move(onFailure)));
  queue->observe();
  return queue;
}

AudioBufferQueue::AudioBufferQueue(std::shared_ptr<MediaWriter> writer, std::shared_ptr<AudioInput> input,
                                   std::int64_t maximumQueuedBytes, Prefix prefix, Adjust adjust, OnWrite onWrite,
                                   OnFailure onFailure)
    : writer_(std::move(writer)), input_(std::move(input)), prefix_(std::move(prefix)), adjust_(std::move(adjust)),
      onWrite_(std::move(onWrite)), onFailure_(std::move(onFailure)), maximumQueuedBytes_(maximumQueuedBytes) {}

AudioBufferQueue::~AudioBufferQueue() {
  if (observation_) writer_->removeObserver(*observation_);
}

void AudioBufferQueue::observe() {
  std::weak_ptr<AudioBufferQueue> weak = weak_from_this();
  std::uint64_t token = writer_->addObserver([weak] {
    if (auto self = weak.lock()) self->scheduleDrain();
  });
  queue_.sync([&] { observation_ = token; });
}

bool AudioBufferQueue::enqueue(const AudioChunk& chunk) {
  bool accepted = false;
  queue_.sync([&] { accepted = accept(chunk); });
  return accepted;
}

bool AudioBufferQueue::enqueueSilence(const AudioChunk& templateChunk, MediaTime from, MediaTime until) {
  bool accepted = false;
  queue_.sync([&] { accepted = accept(Silence{templateChunk, from, until}); });
  return accepted;
}

void AudioBufferQueue::reportFailure(RecorderFailure failure) {
  queue_.sync([&] { fail(std::move(failure)); });
}

void AudioBufferQueue::finish(Finished done) {
  queue_.async([self = shared_from_this(), done = std::move(done)]() mutable {
    if (self->failure_) {
      done(self->failure_);
    } else if (!self->closed_ && !self->finishing_) {
      self->finishing_ = std::move(done);
      self->drain();
    } else {
      done(RecorderError::capture("Audio writer is already closed"));
    }
  });
}

void AudioBufferQueue::cancel() {
  queue_.sync([&] {
    closed_ = true;
    work_.clear();
    head_ = 0;
    stopObserving();
    if (Finished waiting = std::exchange(finishing_, nullptr))
      waiting(RecorderError::capture("Audio writer was cancelled"));
  });
}

bool AudioBufferQueue::accept(Work item) {
  if (closed_ || failure_) return false;
  // Nothing new once a finish has been asked for.
  if (finishing_) return false;
  if (const auto* chunk = std::get_if<AudioChunk>(&item)) {
    auto size = std::int64_t(chunk->byteSize());
    if (maximumQueuedBytes_ - queuedBytes_ < size) {
      fail(RecorderError::capture("Audio writer could not keep up"));
      return false;
    }
    queuedBytes_ += size;
  }
  work_.push_back(std::move(item));
  scheduleDrain();
  return true;
}

void AudioBufferQueue::scheduleDrain() {
  queue_.async([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->drain();
  });
}

void AudioBufferQueue::drain() {
  if (closed_ || failure_) return;
  if (writer_->status() != MediaWriter::Status::writing) {
    fail(writerFailure(*writer_, "Audio writer stopped unexpectedly"));
    return;
  }
  if (input_->isReadyForMoreMediaData()) {
    int appended = 0;
    while (head_ < work_.size()) {
      bool wroteOne = false;
      if (auto* chunk = std::get_if<AudioChunk>(&work_[head_])) {
        AudioChunk next = std::move(*chunk);
        ++head_;
        queuedBytes_ -= std::int64_t(next.byteSize());
        if (!write(next)) return;
        wroteOne = true;
      } else {
        Silence& silence = std::get<Silence>(work_[head_]);
        if (silence.from < silence.until) {
          if (auto piece = prefix_(silence.templateChunk, silence.until - silence.from)) {
            auto timed = adjust_(*piece, silence.from);
            if (!timed) {
              fail(RecorderError::capture("Could not time microphone silence"));
              return;
            }
            silence.from = silence.from + piece->duration();
            if (!write(*timed)) return;
            wroteOne = true;
          } else {
            // Less than one sample left is dropped; more than that means no silence could be cut.
            const AudioChunk& shape = silence.templateChunk;
            MediaTime sample = shape.frames > 0 && shape.format.sampleRate > 0
                                   ? MediaTime::make(1, shape.format.sampleRate)
                                   : MediaTime::invalid();
            if (!sample.isNumeric() || !(silence.until - silence.from < sample)) {
              fail(RecorderError::capture("Could not create microphone silence"));
              return;
            }
            ++head_;
          }
        } else {
          ++head_;
        }
      }
      if (!input_->isReadyForMoreMediaData()) break;
      if (wroteOne && ++appended >= kAppendsPerPass) break;
    }
  }
  if (head_ < work_.size()) {
    if (head_ >= kCompactionThreshold) {
      work_.erase(work_.begin(), work_.begin() + std::ptrdiff_t(head_));
      head_ = 0;
    }
    if (input_->isReadyForMoreMediaData()) scheduleDrain();
    return;
  }
  work_.clear();
  head_ = 0;
  if (Finished waiting = std::exchange(finishing_, nullptr)) {
    closed_ = true;
    stopObserving();
    input_->markAsFinished();
    waiting(std::nullopt);
  }
}

bool AudioBufferQueue::write(const AudioChunk& chunk) {
  if (!input_->append(chunk)) {
    fail(writerFailure(*writer_, "Failed to write audio"));
    return false;
  }
  if (onWrite_) onWrite_(chunk);
  return true;
}

void AudioBufferQueue::fail(RecorderFailure failure) {
  if (closed_ || failure_) return;
  failure_ = failure;
  work_.clear();
  stopObserving();
  if (Finished waiting = std::exchange(finishing_, nullptr)) waiting(failure);
  if (onFailure_) onFailure_(failure);
}

void AudioBufferQueue::stopObserving() {
  if (observation_) writer_->removeObserver(*observation_);
  observation_.reset();
}

}  // namespace marvokel::daemon::media
