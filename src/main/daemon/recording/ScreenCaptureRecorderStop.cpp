// Stopping a screen recording: trackers and camera, the stream, the closing
// video frame, the audio queues and the three writers, then the result.
#include <filesystem>

#include "daemon/recording/RecordingCaptureWindowRegistry.h"
#include "daemon/recording/media/AudioBufferQueue.h"
#include "daemon/recording/CursorTracker.h"
#include "daemon/recording/KeyboardTracker.h"
#include "daemon/recording/ScreenCaptureRecorder.h"
#include "daemon/recording/ScreenCaptureRecorderParts.h"
#include "daemon/recording/media/VideoFrameFinalizer.h"

namespace marvokel::daemon {

using media::MediaTime;
using media::MediaWriter;

// What lives for one stop.
struct ScreenCaptureRecorder::StopRun {
  RecorderStopDone done;
  double position = 0;
  double duration = 0;
  std::optional<RecorderFailure> error;
  std::optional<std::string> cursorPath;
  std::optional<std::string> keysPath;
  std::optional<std::string> cameraPath;
  std::shared_ptr<media::VideoFrameFinalizer> finalizer;
  std::shared_ptr<std::function<void()>> finishSteps;
};

void ScreenCaptureRecorder::stop(RecorderStopDone done) {
  if (!lifecycle_.beginStop(state())) {
    Failure failure = RecorderError::invalidState(
        "Cannot stop: recorder is " + stateText(state()) + " or a lifecycle transition is in progress");
    postToMain([done = std::move(done), failure = std::move(failure)] { done(std::unexpected(failure)); });
    return;
  }
  streamFailures_.markStopping();
  idleFrameTimer_.stop();
  auto run = std::make_shared<StopRun>();
  run->done = std::move(done);
  videoQueue_.sync([&] { run->position = snapshotStopTime(); });

  run->cursorPath = services_.cursor->stop();
  if (keyboardEnabled_) run->keysPath = services_.keyboard->stop();

  stopCameraThen(run, [this, run] {
    stopMicrophoneCapture();
    stopStream([this, run] {
      registry_.setFilterUpdater();
      waitForPendingSamples();
      closeVideoTrack(run, [this, run] {
        if (videoInput_) videoInput_->markAsFinished();
        finishAudioQueues(run, [this, run] { finishWriters(run, [this, run] { completeStop(run); }); });
      });
    });
  });
}

void ScreenCaptureRecorder::stopCameraThen(std::shared_ptr<StopRun> run, std::function<void()> next) {
  if (!cameraEnabled_) return next();
  if (cameraRangeOpenStart_) {
    const double start = *std::exchange(cameraRangeOpenStart_, std::nullopt);
    cameraVisibleRanges_.push_back({start, std::max(start, run->position)});
  }
  services_.camera->setVisibleRanges(cameraVisibleRanges_);
  // The camera movie is finished off the main thread, within a time limit.
  cameraStopper_->stop([run, next = std::move(next)](std::optional<std::string> videoPath) {
    run->cameraPath = std::move(videoPath);
    next();
  });
}

void ScreenCaptureRecorder::closeVideoTrack(std::shared_ptr<StopRun> run, std::function<void()> next) {
  const auto writing = [this] {
    return assetWriter_ && videoInput_ && assetWriter_->status() == MediaWriter::Status::writing;
  };

  // The closing copy of the last frame, so that the movie lasts until the stop.
  auto closingFrame = [this, run, writing, next] {
    if (!writing() || !lastVideoFrame_) {
      run->duration = run->position;
      return next();
    }
    const MediaTime stopTime = MediaTime::fromSeconds(run->position, 600'000'000);
    const MediaTime end = media::maximum(stopTime, lastVideoTime_ + videoFrameDuration_);
    const MediaTime closing = media::maximum(end - videoFrameDuration_,
                                             lastVideoTime_ + (end - lastVideoTime_).multiplyByRatio(1, 2));
    run->finalizer = media::VideoFrameFinalizer::make(assetWriter_, videoInput_, lastVideoFrame_, closing);
    run->finalizer->append([this, run, end, next](std::optional<RecorderFailure> failed) {
      postToMain([this, run, end, next, failed] {
        run->finalizer.reset();
        if (failed) {
          run->error = *failed;
          run->duration = run->position;
        } else {
          assetWriter_->endSession(end);
          run->duration = end.seconds();
        }
        next();
      });
    });
  };

  if (!writing() || !pendingVideoFrame_) return closingFrame();
  const PendingFrame pending = *pendingVideoFrame_;
  run->finalizer = media::VideoFrameFinalizer::make(assetWriter_, videoInput_, pending.frame, pending.time);
  run->finalizer->append([this, run, pending, closingFrame, next](std::optional<RecorderFailure> failed) {
    postToMain([this, run, pending, closingFrame, next, failed] {
      run->finalizer.reset();
      if (failed) {
        run->error = *failed;
        run->duration = run->position;
        return next();
      }
      lastVideoFrame_ = pending.frame;
      lastVideoTime_ = pending.time;
      ++videoFrameCount_;
      pendingVideoFrame_.reset();
      closingFrame();
    });
  });
}

void ScreenCaptureRecorder::finishAudioQueues(std::shared_ptr<StopRun> run, std::function<void()> next) {
  auto microphone = [this, run, next] {
    auto queue = micQueueForWriting();
    if (!queue) {
      if (micAudioInput_) micAudioInput_->markAsFinished();
      return next();
    }
    queue->finish([this, run, next](std::optional<RecorderFailure> failed) {
      postToMain([this, run, next, failed] {
        if (failed) {
          if (!run->error) run->error = *failed;
          if (micAudioAssetWriter_ && micAudioAssetWriter_->status() == MediaWriter::Status::writing &&
              micAudioInput_) {
            micAudioInput_->markAsFinished();
          }
        }
        next();
      });
    });
  };

  auto queue = systemAudioQueue();
  if (!queue) {
    if (systemAudioInput_) systemAudioInput_->markAsFinished();
    return microphone();
  }
  queue->finish([this, run, microphone](std::optional<RecorderFailure> failed) {
    postToMain([this, run, microphone, failed] {
      if (failed) {
        if (systemAudioAssetWriter_ && systemAudioAssetWriter_->status() == MediaWriter::Status::writing &&
            systemAudioInput_) {
          systemAudioInput_->markAsFinished();
        }
        run->error = *failed;
      }
      microphone();
    });
  });
}

void ScreenCaptureRecorder::finishWriters(std::shared_ptr<StopRun> run, std::function<void()> next) {
  struct Step {
    std::shared_ptr<MediaWriter> writer;
    const char* label;
  };
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      {assetWriter_, "Asset writer error: "},
      {systemAudioAssetWriter_, "System audio writer error: "},
      {micAudioAssetWriter_, "Mic audio writer error: "},
  });
  auto index = std::make_shared<std::size_t>(0);
  auto advance = std::make_shared<std::function<void()>>();
  *advance = [this, run, steps, index, next, weakAdvance = std::weak_ptr(advance)] {
    while (*index < steps->size() && !(*steps)[*index].writer) ++*index;
    if (*index >= steps->size()) return next();
    const Step step = (*steps)[(*index)++];
    auto check = [run, step, weakAdvance] {
      if (step.writer->status() == MediaWriter::Status::failed && !run->error) {
        if (auto error = step.writer->error()) run->error = RecorderError::capture(step.label + *error);
      }
      if (auto again = weakAdvance.lock()) (*again)();
    };
    if (step.writer->status() == MediaWriter::Status::writing) {
      step.writer->finishWriting([this, check] { postToMain(check); });
    } else {
      check();
    }
  };
  run->finishSteps = advance;
  (*advance)();
}

void ScreenCaptureRecorder::completeStop(std::shared_ptr<StopRun> run) {
  run->finishSteps.reset();
  for (const StreamFailureRecord& record : streamFailures_.close()) handleStreamFailure(record);

  std::optional<RecorderFailure> failure = run->error ? run->error : streamStopFailure_;
  if (failure) {
    resetRecordingState();
    lifecycle_.finishStop();
    run->done(std::unexpected(*failure));
    return;
  }

  std::optional<std::string> systemAudioPath = systemAudioOutputPath_;
  if (systemAudioOutputPath_ && !systemAudioEverActive_) {
    std::error_code ignored;
    std::filesystem::remove(*systemAudioOutputPath_, ignored);
    systemAudioPath.reset();
  }
  RecordingResult result{
      config_ ? config_->outputPath : std::string(),
      run->cursorPath,
      run->cameraPath,
      cameraEnabled_ && !run->cameraPath,
      run->keysPath,
      systemAudioPath,
      micAudioOutputPath_,
      run->duration,
  };
  resetRecordingState();
  lifecycle_.finishStop();
  run->done(std::move(result));
}

}  // namespace marvokel::daemon
