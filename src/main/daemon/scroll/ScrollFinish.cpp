// "finish": the hand-over of a session's frames to a finish job and its single answer.

#include "common/protocol/ErrorCodes.h"
#include "daemon/scroll/ScrollCaptureModule.h"
#include "daemon/scroll/ScrollCaptureParams.h"

namespace marvokel::daemon {

void ScrollCaptureModule::handleFinish(const std::optional<protocol::Params>& params, const std::string& requestId) {
  const auto outputPath = parseFinishOutputPath(params);
  if (!outputPath) {
    respondError(requestId, protocol::error_code::kInvalidParams, outputPath.error());
    return;
  }
  if (finishingJob_) {
    respondError(requestId, protocol::error_code::kFinishing, "Scroll capture is already finishing");
    return;
  }
  if (!isCapturing_) {
    respondError(requestId, protocol::error_code::kNotCapturing, "Not in capture mode");
    return;
  }
  stopAutoScroll();
  finishRequested_ = true;
  if (previewSession_) previewSession_->stopPreviewRendering();
  controls_.updateFinishingControls(cancelBeforeFinish_);

  const int frameCount = static_cast<int>(capturedFrames_.size());
  const double captureAreaHeight = captureArea_.height();
  const int stepPoints = scrollStepPoints_;
  auto job = std::make_shared<ScrollFinishJob>();
  for (CapturedFrame& frame : capturedFrames_) job->frames.push_back(std::move(frame.image));
  capturedFrames_.clear();
  if (cancelBeforeFinish_) job->requestCancellation();
  finishingJob_ = job;
  isCapturing_ = false;

  tasks_.start([this, job, session = previewSession_, captureAreaHeight, stepPoints, outputPath = *outputPath,
                requestId, frameCount]() mutable {
    runFinishJob(std::move(job), std::move(session), captureAreaHeight, stepPoints, std::move(outputPath), requestId,
                 frameCount);
  });
}

// On a pool thread: reads no module state; everything comes in by value.
void ScrollCaptureModule::runFinishJob(std::shared_ptr<ScrollFinishJob> job,
                                       std::shared_ptr<ScrollPreviewSession> session, double captureAreaHeight,
                                       int scrollStepPoints, std::string outputPath, std::string requestId,
                                       int frameCount) {
  std::optional<ScrollAlignmentSnapshot> snapshot;
  if (session && !job->isCancellationRequested()) snapshot = session->takeAlignmentSnapshot(true);
  session.reset();

  std::optional<ScrollStitchResult> result;
  if (!job->isCancellationRequested()) {
    const scroll::IsCancelled cancelled = [job] { return job->isCancellationRequested(); };
    result = stitchFrames(job->frames, captureAreaHeight, scrollStepPoints, snapshot, outputPath, cancelled);
  }
  job->frames.clear();
  bool cancelled = false;
  {
    std::lock_guard lock(job->mutex);
    job->completed = true;
    cancelled = job->cancellationRequested;
  }
  mainThreadPoster()([this, job, cancelled, result, requestId, outputPath, frameCount] {
    completeFinish(job, cancelled, result, requestId, outputPath, frameCount);
  });
}

void ScrollCaptureModule::completeFinish(const std::shared_ptr<ScrollFinishJob>& job, bool cancelled,
                                         const std::optional<ScrollStitchResult>& result, const std::string& requestId,
                                         const std::string& outputPath, int frameCount) {
  if (!finishingJob_ || finishingJob_ != job) return;
  const std::vector<std::string> cancelIds = std::move(finishCancelRequestIds_);
  const bool noOverlapAlreadyReported = noOverlapReported_;
  if (cancelled && !cancelEventEmitted_) {
    cancelEventEmitted_ = true;
    emit("cancelled");
  }
  finishingJob_.reset();
  finishCancelRequestIds_.clear();
  cleanup();

  if (cancelled) {
    respond(requestId, json::Json{{"success", false},
                                  {"outputPath", outputPath},
                                  {"width", 0},
                                  {"height", 0},
                                  {"frameCount", frameCount}});
    for (const std::string& id : cancelIds) respond(id, json::Json{{"cancelled", true}});
    return;
  }
  if (!result) {
    respondError(requestId, protocol::error_code::kStitchError, "Failed to stitch frames");
  } else {
    if (result->stoppedForNoOverlap && !noOverlapAlreadyReported) {
      emit("scroll-ended", json::Json{{"reason", "no-overlap"}, {"frameCount", result->frameCount}});
    }
    respond(requestId, json::Json{{"success", true},
                                  {"outputPath", outputPath},
                                  {"width", result->width},
                                  {"height", result->height},
                                  {"frameCount", result->frameCount}});
  }
  for (const std::string& id : cancelIds) respond(id, json::Json{{"cancelled", false}});
}

}  // namespace marvokel::daemon
