#include "daemon/recording/media/VideoFrameFinalizer.h"

namespace marvokel::daemon::media {

std::shared_ptr<VideoFrameFinalizer> VideoFrameFinalizer::make(std::shared_ptr<MediaWriter> writer,
                                                               std::shared_ptr<VideoInput> input,
                                                               PixelBufferRef frame, MediaTime time) {
  std::shared_ptr<VideoFrameFinalizer> finalizer(
      new VideoFrameFinalizer(std::move(writer), std::move(input), std::move(frame), time));
  finalizer->observe();
  return finalizer;
}

VideoFrameFinalizer::VideoFrameFinalizer(std::shared_ptr<MediaWriter> writer, std::shared_ptr<VideoInput> input,
                                         PixelBufferRef frame, MediaTime time)
    : writer_(std::move(writer)), input_(std::move(input)), frame_(std::move(frame)), time_(time) {}

VideoFrameFinalizer::~VideoFrameFinalizer() {
  if (observation_) writer_->removeObserver(*observation_);
}

void VideoFrameFinalizer::observe() {
  std::weak_ptr<VideoFrameFinalizer> weak = weak_from_this();
  std::uint64_t token = writer_->addObserver([weak] {
    if (auto self = weak.lock()) self->queue_.async([weak] {
        if (auto finalizer = weak.lock()) finalizer->drain();
      });
  });
  queue_.sync([&] { observation_ = token; });
}

void VideoFrameFinalizer::append(Done done) {
  queue_.async([self = shared_from_this(), done = std::move(done)]() mutable {
    self->continuation_ = std::move(done);
    self->drain();
  });
}

void VideoFrameFinalizer::drain() {
  if (closed_ || !continuation_) return;
  if (writer_->status() != MediaWriter::Status::writing) {
    finish(writerFailure(*writer_, "Video writer stopped unexpectedly"));
    return;
  }
  if (!input_->isReadyForMoreMediaData()) return;
  if (input_->append(frame_, time_)) {
    finish(std::nullopt);
    return;
  }
  finish(writerFailure(*writer_, "Failed to write final video frame"));
}

void VideoFrameFinalizer::finish(std::optional<RecorderFailure> failure) {
  closed_ = true;
  Done done = std::move(continuation_);
  continuation_ = nullptr;
  stopObserving();
  if (done) done(std::move(failure));
}

void VideoFrameFinalizer::stopObserving() {
  if (observation_) writer_->removeObserver(*observation_);
  observation_.reset();
}

}  // namespace marvokel::daemon::media
