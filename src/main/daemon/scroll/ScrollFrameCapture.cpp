// Frame capture, duplicate detection and the live preview of the
// scroll-capture module.

#include <algorithm>
#include <cmath>
#include <limits>

#include "daemon/capture/AreaCapture.h"
#include "daemon/scroll/FrameFingerprint.h"
#include "daemon/scroll/LineScrollAlignment.h"
#include "daemon/scroll/ScrollCaptureModule.h"
#include "daemon/scroll/ScrollFrameAligner.h"
#include "daemon/scroll/ScrollFrameComposer.h"

namespace marvokel::daemon {

namespace {

// The daemon's own windows join the ids a capture leaves out; nothing when
// one of them has no usable number.
std::optional<std::set<std::uint32_t>> withControlWindows(std::set<std::uint32_t> ids,
                                                          const std::vector<std::int64_t>& numbers) {
  for (std::int64_t n : numbers) {
    if (n < 1 || n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    ids.insert(static_cast<std::uint32_t>(n));
  }
  return ids;
}

}  // namespace

bool ScrollCaptureModule::isCurrentCapture(std::uint64_t generation) const {
  return generation == captureGeneration_ && isCapturing_ && isAutoScrolling_ && !finishRequested_;
}

void ScrollCaptureModule::stopForCaptureError() {
  stopAutoScroll();
  emitScrollEnded("capture-error");
}

void ScrollCaptureModule::captureCurrentFrame(bool countsDuplicate,
                                              std::function<void(FrameCaptureResult)> completion) {
  const std::uint64_t generation = captureGeneration_;
  grabFrame(generation, [this, generation, countsDuplicate, completion](std::optional<QImage> image) {
    if (!countsDuplicate || !image || image->isNull()) {
      completeExcludedCapture(std::move(image), generation, countsDuplicate, completion);
      return;
    }
    settleFrame(std::move(*image), generation, kMaxSettleGrabs, completion);
  });
}

void ScrollCaptureModule::settleFrame(QImage frame, std::uint64_t generation, int grabsLeft,
                                      std::function<void(FrameCaptureResult)> completion) {
  if (grabsLeft <= 0) {
    // Never still (an animation): the latest grab is as good as any.
    completeExcludedCapture(std::move(frame), generation, true, completion);
    return;
  }
  post(
      [this, frame = std::move(frame), generation, grabsLeft, completion]() mutable {
        if (!isCurrentCapture(generation)) return;
        grabFrame(generation, [this, frame = std::move(frame), generation, grabsLeft,
                               completion](std::optional<QImage> again) mutable {
          if (!again || again->isNull() || *again == frame) {
            completeExcludedCapture(std::move(again), generation, true, completion);
            return;
          }
          settleFrame(std::move(*again), generation, grabsLeft - 1, completion);
        });
      },
      services_.timing.stillInterval);
}

void ScrollCaptureModule::grabFrame(std::uint64_t generation, std::function<void(std::optional<QImage>)> onMain) {
  const QRectF area = captureArea_;
  const std::uint32_t displayId = displayId_;
  const auto controlWindows = controls_.windowNumbers();
  CaptureSource& source = *services_.source;
  ScreenshotWindowRegistry& registry = *services_.screenshots;
  auto toMain = mainThreadPoster();
  auto deliver = [this, generation, onMain, toMain](std::optional<QImage> image) {
    toMain([this, image = std::move(image), generation, onMain] {
      if (isCurrentCapture(generation)) onMain(image);
    });
  };

  if (excludedWindowIDs_) {
    const auto ids = withControlWindows(*excludedWindowIDs_, controlWindows);
    if (!ids) {
      stopForCaptureError();
      return;
    }
    tasks_.start([&source, &registry, area, displayId, ids = *ids, deliver] {
      if (!source.canExcludeWindows()) {
        deliver(std::nullopt);
        return;
      }
      const auto result = captureAreaExcludingWindows(source, registry, area, displayId, ids, true);
      deliver(result ? *result : std::nullopt);
    });
    return;
  }

  if (!isCurrentCapture(generation)) return;
  tasks_.start([&source, &registry, area, displayId, controlWindows, deliver] {
    const auto result = coordinateAreaCapture(
        registry, {}, [&]() -> CaptureResult { return source.captureScreen(area, {}); },
        [&](const std::set<std::uint32_t>& registered) -> CaptureResult {
          const auto ids = withControlWindows(registered, controlWindows);
          if (!ids) return std::unexpected(CaptureError{0, "A capture control has no window number"});
          if (!source.canExcludeWindows()) return std::unexpected(kCannotExclude);
          return captureAreaExcludingWindows(source, registry, area, displayId, *ids, false);
        });
    deliver(result ? *result : std::nullopt);
  });
}

void ScrollCaptureModule::completeExcludedCapture(std::optional<QImage> image, std::uint64_t generation,
                                                  bool countsDuplicate,
                                                  std::function<void(FrameCaptureResult)> completion) {
  if (!isCurrentCapture(generation)) return;
  if (!image || image->isNull()) {
    completion(FrameCaptureResult::failed);
    return;
  }
  std::optional<QImage> previous;
  std::optional<std::int64_t> previousHash;
  if (!capturedFrames_.empty()) {
    previous = capturedFrames_.back().image;
    previousHash = capturedFrames_.back().hash;
  }
  auto toMain = mainThreadPoster();
  frameComparisonQueue_.async([this, image = std::move(*image), previous = std::move(previous), previousHash,
                               generation, countsDuplicate, completion, toMain] {
    const std::int64_t hash = scroll::frameFingerprint(image);
    const bool duplicate = scroll::isDuplicateFrame(previous, previousHash, image, hash);
    toMain([this, image, hash, duplicate, generation, countsDuplicate, completion] {
      if (!isCurrentCapture(generation)) return;
      const auto index = appendCapturedFrame(image, hash, duplicate, countsDuplicate);
      if (!(duplicate && countsDuplicate) && previewSession_) {
        // Auto-scroll waits here until the background alignment has caught up.
        const int frameCount = static_cast<int>(capturedFrames_.size());
        previewSession_->afterPendingAlignment(
            [alive = std::weak_ptr<bool>(alive_), this, generation, completion, frameCount, countsDuplicate] {
              if (!alive.lock() || !isCurrentCapture(generation)) return;
              if (unmovedFrameDropped_ != 0 && unmovedFrameDropped_ == frameCount) {
                // The view did not scroll: the end of the content, once it
                // stays so as long as a duplicate would have to.
                unmovedFrameDropped_ = 0;
                if (countsDuplicate && ++unmovedFrameRun_ >= kMaxDuplicateFrames) {
                  completion(FrameCaptureResult::duplicate);
                  return;
                }
              } else {
                unmovedFrameRun_ = 0;
              }
              completion(FrameCaptureResult::captured);
            });
        return;
      }
      completion(index ? FrameCaptureResult::captured : FrameCaptureResult::duplicate);
    });
  });
}

std::optional<int> ScrollCaptureModule::appendCapturedFrame(QImage image, std::int64_t hash, bool isDuplicate,
                                                            bool countsDuplicate) {
  if (isDuplicate) {
    if (countsDuplicate) {
      ++duplicateFrameCount_;
      if (duplicateFrameCount_ >= kMaxDuplicateFrames) return std::nullopt;
    }
    return static_cast<int>(capturedFrames_.size()) - 1;
  }
  duplicateFrameCount_ = 0;
  capturedFrames_.push_back(CapturedFrame{std::move(image), hash});
  updatePreviewImage();
  return static_cast<int>(capturedFrames_.size()) - 1;
}

int ScrollCaptureModule::calculateEstimatedHeight() const {
  if (capturedFrames_.empty()) return 0;
  const int count = static_cast<int>(capturedFrames_.size());
  const int frameRows = capturedFrames_.front().image.height();
  // Whole wheel clicks scroll by amounts only the application knows: once
  // every frame is aligned, the alignments say how tall the image really is.
  if (previewSession_ && frameRows > 0) {
    if (const auto rows = previewSession_->alignedRows(count)) {
      return static_cast<int>(std::trunc(static_cast<double>(*rows) * captureArea_.height() / frameRows));
    }
  }
  return static_cast<int>(std::trunc(captureArea_.height())) + (count - 1) * scrollStepPoints_;
}

void ScrollCaptureModule::updatePreviewImage() {
  if (capturedFrames_.empty() || !previewSession_) return;
  const QImage& frame = capturedFrames_.back().image;
  std::optional<QImage> previous;
  if (capturedFrames_.size() > 1) previous = capturedFrames_[capturedFrames_.size() - 2].image;
  const int frameCount = static_cast<int>(capturedFrames_.size());
  const double areaHeight = captureArea_.height();
  const double scale = targetScreen_ ? targetScreen_->scale : 1.0;
  const int maximumWidth = std::max(1, static_cast<int>(std::trunc(kPreviewWidthPoints * scale)));
  const std::weak_ptr<ScrollPreviewSession> session = previewSession_;
  const std::weak_ptr<bool> alive = alive_;

  ScrollPreviewSession::FrameWork work;
  work.previous = std::move(previous);
  work.frame = frame;
  work.expectedOverlap = expectedOverlapRows(frame.height(), areaHeight, scrollStepPoints_);
  work.frameCount = frameCount;
  work.pointsPerPixel = frame.height() > 0 ? areaHeight / frame.height() : 1.0;
  work.align = [](const QImage& previousFrame, const QImage& next, int expected, const scroll::IsCancelled& cancelled) {
    return scroll::findOverlap(previousFrame, next, expected, cancelled);
  };
  work.unmoved = [](const QImage& previousFrame, const QImage& next, const scroll::IsCancelled& cancelled) {
    return scroll::contentUnmoved(previousFrame, next, cancelled);
  };
  work.frameUnmoved = [this, alive, session](int count) {
    if (!alive.lock() || session.lock() != previewSession_ || !previewSession_ || !isCapturing_ || finishRequested_ ||
        static_cast<int>(capturedFrames_.size()) != count) {
      return;
    }
    capturedFrames_.pop_back();
    unmovedFrameDropped_ = count;
  };
  work.alignmentFailure = [this, alive, session](int aligned) {
    if (!alive.lock() || session.lock() != previewSession_ || !previewSession_ || !isCapturing_ || finishRequested_) {
      return;
    }
    stopAutoScroll();
    if (static_cast<std::size_t>(aligned) < capturedFrames_.size()) capturedFrames_.resize(aligned);
    noOverlapReported_ = true;
    emit("scroll-ended", json::Json{{"reason", "no-overlap"}, {"frameCount", aligned}});
  };
  work.compose = [maximumWidth](std::vector<QImage>& frames, std::span<const scroll::ScrollFrameAlignment> alignments,
                                const scroll::IsCancelled& cancelled) {
    return scroll::composeFrames(frames, alignments, maximumWidth, cancelled);
  };
  work.encode = encodePreviewPng;
  work.completion = [this, alive, session](const ScrollPreviewSession::Snapshot& snapshot) {
    if (!alive.lock() || session.lock() != previewSession_ || !previewSession_ || !isCapturing_ || finishRequested_ ||
        finishingJob_ || publishedPreviewFrameCount_ >= snapshot.frameCount) {
      return;
    }
    publishedPreviewFrameCount_ = snapshot.frameCount;
    emitFrameCaptured(snapshot);
  };
  previewSession_->enqueueFrame(std::move(work));
}

}  // namespace marvokel::daemon
