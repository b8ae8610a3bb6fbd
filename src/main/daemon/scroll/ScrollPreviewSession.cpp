#include "daemon/scroll/ScrollPreviewSession.h"

#include <cmath>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>

#include "common/encoding/Base64.h"

namespace marvokel::daemon {

namespace {

void postToMain(std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace

std::optional<std::string> encodePreviewPng(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) return std::nullopt;
  return encoding::base64_encode(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
}

ScrollPreviewSession::ScrollPreviewSession() = default;

std::shared_ptr<ScrollPreviewSession> ScrollPreviewSession::create() {
  return std::shared_ptr<ScrollPreviewSession>(new ScrollPreviewSession);
}

bool ScrollPreviewSession::previewHalted() { return cancelled_ || previewStopped_; }

bool ScrollPreviewSession::isCancelled() {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void ScrollPreviewSession::enqueueFrame(FrameWork work) {
  alignmentQueue_.async([weak = weak_from_this(), work = std::move(work)]() mutable {
    if (auto self = weak.lock()) self->alignFrame(work);
  });
}

void ScrollPreviewSession::alignFrame(FrameWork& work) {
  {
    std::lock_guard lock(mutex_);
    if (cancelled_ || alignmentStopped_) return;
  }
  std::optional<scroll::ScrollFrameAlignment> alignment;
  if (work.previous) {
    const scroll::IsCancelled cancelledTest = [weak = weak_from_this()] {
      auto self = weak.lock();
      return !self || self->isCancelled();
    };
    alignment = work.align(*work.previous, work.frame, work.expectedOverlap, cancelledTest);
    const bool unmoved =
        !alignment && work.unmoved && work.unmoved(*work.previous, work.frame, cancelledTest);
    std::unique_lock lock(mutex_);
    if (cancelled_) return;
    if (unmoved) {
      // The frame is left out; the module drops it as well and counts it like
      // a duplicate.
      if (previewStopped_ || !work.frameUnmoved) return;
      lock.unlock();
      postToMain([dropped = work.frameUnmoved, count = work.frameCount] { dropped(count); });
      return;
    }
    if (!alignment) {
      alignmentStopped_ = true;
      const int aligned = static_cast<int>(frames_.size());
      if (previewStopped_) return;
      lock.unlock();
      postToMain([failure = work.alignmentFailure, aligned] { failure(aligned); });
      return;
    }
  }
  std::unique_lock lock(mutex_);
  frames_.push_back(work.frame);
  if (alignment) alignments_.push_back(*alignment);
  if (previewHalted() || static_cast<int>(frames_.size()) != work.frameCount ||
      work.frameCount != static_cast<int>(alignments_.size()) + 1) {
    return;  // the module's frame list no longer matches: no preview for this frame
  }
  PreviewRequest request{frames_, alignments_, work.frameCount, work.pointsPerPixel,
                         work.compose, work.encode, work.completion};
  lock.unlock();
  schedulePreview(std::move(request));
}

void ScrollPreviewSession::schedulePreview(PreviewRequest request) {
  bool startWorker = false;
  {
    std::lock_guard lock(mutex_);
    if (previewHalted()) return;
    pendingPreview_ = std::move(request);  // only the newest is composed
    startWorker = !previewWorkerScheduled_;
    previewWorkerScheduled_ = true;
  }
  if (startWorker) {
    previewQueue_.async([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->drainPreviewQueue();
    });
  }
}

void ScrollPreviewSession::drainPreviewQueue() {
  const scroll::IsCancelled halted = [weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return true;
    std::lock_guard lock(self->mutex_);
    return self->previewHalted();
  };
  std::unique_lock lock(mutex_);
  while (!previewHalted()) {
    if (!pendingPreview_) break;
    PreviewRequest request = std::move(*pendingPreview_);
    pendingPreview_.reset();
    lock.unlock();

    std::vector<QImage> frames = request.frames;
    std::optional<Snapshot> snapshot;
    if (auto composition = request.compose(frames, request.alignments, halted); composition && !halted()) {
      if (auto encoded = request.encode(composition->image); encoded && !halted()) {
        snapshot = Snapshot{composition->width, composition->height, std::move(*encoded), request.frameCount,
                            static_cast<int>(std::trunc(request.pointsPerPixel * composition->height))};
      }
    }

    lock.lock();
    if (snapshot && !previewHalted()) {
      const bool stale = latestSnapshot_ ? latestSnapshot_->frameCount >= snapshot->frameCount
                                         : snapshot->frameCount < 1;
      if (!stale) {
        latestSnapshot_ = *snapshot;
        lock.unlock();
        if (request.completion) schedulePublication(std::move(*snapshot), request.completion);
        lock.lock();
      }
    }
    if (cancelled_) break;
  }
  pendingPreview_.reset();
  previewWorkerScheduled_ = false;
}

void ScrollPreviewSession::schedulePublication(Snapshot snapshot, Completion completion) {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    if (previewHalted() || latestPublishedFrameCount_ >= snapshot.frameCount) return;
    if (!pendingPublication_ || pendingPublication_->first.frameCount < snapshot.frameCount) {
      pendingPublication_.emplace(std::move(snapshot), std::move(completion));
    }
    post = !publicationScheduled_;
    publicationScheduled_ = true;
  }
  if (post) {
    postToMain([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->publish();
    });
  }
}

void ScrollPreviewSession::publish() {
  std::unique_lock lock(mutex_);
  if (previewHalted() || !pendingPublication_) {
    pendingPublication_.reset();
    publicationScheduled_ = false;
    return;
  }
  auto [snapshot, completion] = std::move(*pendingPublication_);
  pendingPublication_.reset();
  publicationScheduled_ = false;
  if (latestPublishedFrameCount_ >= snapshot.frameCount) return;
  latestPublishedFrameCount_ = snapshot.frameCount;
  const bool halted = previewHalted();
  lock.unlock();
  if (!halted) completion(snapshot);
}

void ScrollPreviewSession::afterPendingAlignment(std::function<void()> work) {
  alignmentQueue_.async([work = std::move(work)]() mutable { postToMain(std::move(work)); });
}

void ScrollPreviewSession::resumeAlignment() {
  alignmentQueue_.sync([this] {
    std::lock_guard lock(mutex_);
    alignmentStopped_ = false;
  });
}

ScrollAlignmentSnapshot ScrollPreviewSession::takeAlignmentSnapshot(bool releaseFrames) {
  ScrollAlignmentSnapshot snapshot;
  alignmentQueue_.sync([&] {
    std::lock_guard lock(mutex_);
    snapshot.alignments = alignments_;
    snapshot.acceptedFrameCount = static_cast<int>(frames_.size());
    snapshot.stoppedForNoOverlap = alignmentStopped_;
    if (releaseFrames) frames_.clear();
  });
  return snapshot;
}

std::optional<long long> ScrollPreviewSession::alignedRows(int frameCount) {
  std::lock_guard lock(mutex_);
  if (frameCount < 1 || static_cast<int>(frames_.size()) != frameCount ||
      alignments_.size() + 1 != frames_.size()) {
    return std::nullopt;
  }
  long long rows = 0;
  for (const QImage& frame : frames_) rows += frame.height();
  for (const auto& alignment : alignments_) rows -= alignment.overlap + alignment.footerHeight;
  return rows;
}

void ScrollPreviewSession::cancelAndDrain() {
  cancel();
  // Alignment first: once it is idle, nothing queues preview work any more.
  alignmentQueue_.sync([] {});
  previewQueue_.sync([] {});
}

void ScrollPreviewSession::stopPreviewRendering() {
  std::lock_guard lock(mutex_);
  previewStopped_ = true;
  pendingPreview_.reset();
  pendingPublication_.reset();
  latestSnapshot_.reset();
}

void ScrollPreviewSession::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  previewStopped_ = true;
  pendingPreview_.reset();
  pendingPublication_.reset();
  latestSnapshot_.reset();
}

}  // namespace marvokel::daemon
