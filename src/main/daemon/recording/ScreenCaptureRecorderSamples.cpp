// The receiving end of the screen stream: timeline anchoring, pauses, screen
// frames and the gapless system-audio track. Everything here runs on the video
// queue, except the frame append, which runs on the writer queue.
#include <cmath>

#include "daemon/recording/media/AudioBufferQueue.h"
#include "daemon/recording/AudioTiming.h"
#include "daemon/recording/CursorTracker.h"
#include "daemon/recording/KeyboardTracker.h"
#include "daemon/recording/ScreenCaptureFrame.h"
#include "daemon/recording/ScreenCaptureRecorder.h"
#include "daemon/recording/ScreenCaptureRecorderParts.h"

namespace marvokel::daemon {

using media::AudioChunk;
using media::MediaTime;

void ScreenCaptureRecorder::streamDidOutput(std::uint64_t streamID, std::variant<ScreenSample, AudioChunk> sample) {
  if (!streamFailures_.isCurrent(streamID)) return;
  handleStreamSample(std::move(sample));
}

void ScreenCaptureRecorder::handleStreamSample(std::variant<ScreenSample, AudioChunk> sample) {
  ScreenSample* screen = std::get_if<ScreenSample>(&sample);
  AudioChunk* audio = std::get_if<AudioChunk>(&sample);
  if (screen && ScreenCaptureFrame::isStopped(*screen)) return;
  const MediaTime pts = screen ? screen->pts : audio->pts;
  const RecorderState current = state_;

  if (current == RecorderState::paused) {
    if (screen) {
      if (!pauseStartTime_) pauseStartTime_ = pts;
      if (screen->image) pausedScreenFrame_ = *screen;
    }
    return;
  }
  if (current != RecorderState::recording && !acceptingStartupFrames_) return;
  if (!sessionStarted_ && !(screen && ScreenCaptureFrame::canAnchorTimeline(*screen))) return;

  if (audio) {
    auto normalized = media::interleaved(*audio);
    if (!normalized) return reportSystemAudioFailure("Could not normalize non-interleaved system audio");
    *audio = std::move(*normalized);
  }

  if (pauseStartTime_) {
    totalPauseDuration_ = totalPauseDuration_ + (pts - *pauseStartTime_);
    pauseStartTime_.reset();
  }

  if (!sessionStarted_) {
    firstFrameTime_ = pts;
    if (assetWriter_) assetWriter_->startSession(MediaTime::zero());
    sessionStarted_ = true;
    services_.cursor->syncWithVideoStart();
    if (keyboardEnabled_) services_.keyboard->syncWithVideoStart();
    if (cameraEnabled_) {
      const media::Clock* clock = streamClock_.load();
      const bool synced =
          clock != nullptr && services_.camera->syncWithScreenStart(*firstFrameTime_, *clock, totalPauseDuration_);
      if (!synced && activeSessionID_) {
        reportError(*activeSessionID_, RecorderError::capture("Could not synchronize camera and screen clocks"));
      }
    }
    if (onFirstFrame) onFirstFrame();
  }

  if (cameraEnabled_) services_.camera->resumeWithScreenPause(totalPauseDuration_);

  if (!systemAudioSessionStarted_ && systemAudioAssetWriter_) {
    systemAudioAssetWriter_->startSession(MediaTime::zero());
    configureSystemAudioBufferQueue();
    systemAudioSessionStarted_ = true;
  }
  if (!micAudioSessionStarted_ && micAudioAssetWriter_) {
    micAudioAssetWriter_->startSession(MediaTime::zero());
    configureMicrophoneBufferQueue();
    micAudioSessionStarted_ = true;
  }

  if (!firstFrameTime_) return;
  MediaTime t = (pts - *firstFrameTime_) - totalPauseDuration_;
  if (t < MediaTime::zero()) {
    if (screen) {
      t = MediaTime::zero();
    } else {
      // The buffer began before time zero: keep what lies after it.
      const MediaTime cut = *firstFrameTime_ + totalPauseDuration_;
      auto suffix = audioSuffix(*audio, cut);
      if (!suffix) {
        return reportSystemAudioFailure("Pre-anchor system audio trim failed: " + suffix.error().description());
      }
      if (!*suffix) return;
      *audio = std::move(**suffix);
      t = audio->pts - cut;
    }
  }

  if (screen) {
    lastFrameTime_ = pts;
    recordingDuration_ = t.seconds();
    writeScreenFrame(*screen, t);
  } else if (systemAudioActive_) {
    appendSystemAudioBuffer(*audio, t);
  } else {
    auto silence = media::muted(*audio);
    if (!silence) return reportSystemAudioFailure("Could not create system audio silence");
    appendSystemAudioBuffer(*silence, t);
  }
}

void ScreenCaptureRecorder::reportSystemAudioFailure(const std::string& message) {
  if (auto queue = systemAudioQueue()) queue->reportFailure(RecorderError::capture(message));
}

void ScreenCaptureRecorder::appendSystemAudioBuffer(const AudioChunk& buffer, MediaTime at) {
  const MediaTime zero = MediaTime::zero();
  if (!at.isNumeric() || at < zero) return reportSystemAudioFailure("Invalid system audio timestamp");
  const MediaTime duration = buffer.duration();
  if (!duration.isNumeric() || duration <= zero) return reportSystemAudioFailure("Invalid system audio duration");
  auto placed = media::retimed(buffer, at);
  if (!placed) return reportSystemAudioFailure("Could not time system audio");
  auto queue = systemAudioQueue();
  if (!queue) return;

  const MediaTime last = lastSystemAudioEndTime_;
  const MediaTime written = systemAudioWrittenEndTime_;
  const MediaTime end = at + duration;
  if (!end.isNumeric()) return reportSystemAudioFailure("Invalid system audio end time");
  if (end <= last) return;  // all of it was taken already
  if (at < last) {
    auto suffix = audioSuffix(*placed, last);
    if (!suffix) return reportSystemAudioFailure("System audio overlap trim failed: " + suffix.error().description());
    if (!*suffix) return;
    placed = std::move(**suffix);
  }

  const MediaTime start = placed->pts;
  const MediaTime length = placed->duration();
  if (!start.isNumeric() || !length.isNumeric() || length <= zero) {
    return reportSystemAudioFailure("Invalid trimmed system audio timing");
  }
  const MediaTime gap = systemAudioGapRemainder_ + (start - last);
  if (!gap.isNumeric() || gap < zero) return reportSystemAudioFailure("Invalid system audio gap");
  auto pad = audioPaddingDuration(gap, buffer);
  if (!pad) {
    queue->reportFailure(pad.error());
    return;
  }
  const MediaTime out = written + *pad;
  if (!out.isNumeric()) return reportSystemAudioFailure("Invalid system audio output time");

  if (*pad > zero) {
    auto silence = media::muted(buffer);
    if (!silence) return reportSystemAudioFailure("Could not create system audio silence");
    if (!queue->enqueueSilence(*silence, written, out)) return;
  }
  if (start != out) {
    auto aligned = media::retimed(*placed, out);
    if (!aligned) return reportSystemAudioFailure("Could not align system audio");
    placed = std::move(aligned);
  }
  if (!queue->enqueue(*placed)) return;
  lastSystemAudioEndTime_ = start + length;
  systemAudioWrittenEndTime_ = out + length;
  systemAudioGapRemainder_ = gap - *pad;
}

void ScreenCaptureRecorder::writeScreenFrame(const ScreenSample& sample, MediaTime at) {
  if (!at.isNumeric() || at < MediaTime::zero()) return;
  if (!videoInput_) return;
  if (videoFrameCount_ >= 1 && at <= lastVideoTime_) return;
  if (pendingVideoFrame_ && at <= pendingVideoFrame_->time) return;
  if (!sample.image) return;
  writerQueue_.sync([&] { appendScreenFrame(sample, at); });

  if (startupFrame_) {
    if (assetWriter_ && assetWriter_->status() == media::MediaWriter::Status::failed) {
      startupFrame_->finish(
          RecorderError::capture(assetWriter_->error().value_or("Failed to write the first screen frame")));
    } else {
      startupFrame_->send();
    }
    startupFrame_.reset();
  }
}

void ScreenCaptureRecorder::appendScreenFrame(const ScreenSample& sample, MediaTime at) {
  media::PixelBufferRef frame = sample.image;
  if (config_ && config_->windowID) frame = windowFrame_.centered(sample.image, sample.info, videoInput_->pixelBufferPool());

  const auto writable = [this] {
    return assetWriter_ && assetWriter_->status() == media::MediaWriter::Status::writing &&
           videoInput_->isReadyForMoreMediaData();
  };
  if (pendingVideoFrame_) {
    if (!assetWriter_) {
      pendingVideoFrame_ = PendingFrame{frame, at};
      return;
    }
    if (writable() && videoInput_->append(pendingVideoFrame_->frame, pendingVideoFrame_->time)) {
      ++videoFrameCount_;
      lastVideoTime_ = pendingVideoFrame_->time;
      lastVideoFrame_ = pendingVideoFrame_->frame;
      pendingVideoFrame_.reset();
    } else {
      pendingVideoFrame_ = PendingFrame{frame, at};
      return;
    }
  }
  if (writable() && videoInput_->append(frame, at)) {
    ++videoFrameCount_;
    lastVideoTime_ = at;
    lastVideoFrame_ = frame;
  } else {
    pendingVideoFrame_ = PendingFrame{frame, at};
  }
}

void ScreenCaptureRecorder::repeatIdleFrame(MediaTime lookedAt) {
  if (state_ != RecorderState::recording || !sessionStarted_ || !firstFrameTime_ || pauseStartTime_) return;
  if (videoFrameCount_ < 1 || !lastVideoFrame_ || pendingVideoFrame_ || !videoInput_) return;
  const auto ms = [](std::chrono::milliseconds length) { return MediaTime::make(length.count(), 1000); };
  const MediaTime position = (lookedAt - *firstFrameTime_) - totalPauseDuration_;
  if (!position.isNumeric()) return;
  const std::optional<MediaTime> unwritten = videoInput_->unwrittenSince();
  const bool lagging = unwritten && position - *unwritten >= ms(kFileLagLimit);
  const MediaTime due = lastVideoTime_ + ms(lagging ? kFlushFrameInterval : kIdleFrameInterval);
  // Looked at late enough that a real frame taken before `due` has been queued ahead of this.
  if (position < due + ms(lagging ? kFlushFrameGrace : kIdleFrameGrace)) return;
  bool appended = false;
  writerQueue_.sync([&] {
    if (!assetWriter_ || assetWriter_->status() != media::MediaWriter::Status::writing ||
        !videoInput_->isReadyForMoreMediaData()) {
      return;
    }
    appended = videoInput_->append(lastVideoFrame_, due);
    if (appended) {
      ++videoFrameCount_;
      lastVideoTime_ = due;
    }
  });
  if (appended && due.seconds() > recordingDuration_) recordingDuration_ = due.seconds();
}

void ScreenCaptureRecorder::pauseOnVideoQueue() {
  if (sessionStarted_) {
    const media::Clock* clock = streamClock_.load();
    const std::optional<MediaTime> now = clock ? std::optional(clock->now()) : std::nullopt;
    if (now && now->isNumeric() && *now >= lastFrameTime_) {
      pauseStartTime_ = *now;
    } else {
      pauseStartTime_ = lastFrameTime_;
    }
  } else {
    pauseStartTime_.reset();
  }
  state_ = RecorderState::paused;
}

void ScreenCaptureRecorder::resumeOnVideoQueue() {
  const media::Clock* clock = streamClock_.load();
  if (pauseStartTime_ && clock) {
    const MediaTime now = clock->now();
    if (now.isNumeric() && now >= *pauseStartTime_) {
      totalPauseDuration_ = totalPauseDuration_ + (now - *pauseStartTime_);
      pauseStartTime_.reset();
      if (cameraEnabled_) services_.camera->resumeWithScreenPause(totalPauseDuration_);
      if (pausedScreenFrame_ && firstFrameTime_) {
        writeScreenFrame(*pausedScreenFrame_, (now - *firstFrameTime_) - totalPauseDuration_);
      }
    }
  }
  state_ = RecorderState::recording;
  pausedScreenFrame_.reset();
}

double ScreenCaptureRecorder::snapshotStopTime() {
  const double written = recordingDuration_;
  const media::Clock* clock = streamClock_.load();
  const double position = clock ? cameraTimelinePosition(clock->now()) : written;
  pausedScreenFrame_.reset();
  state_ = RecorderState::idle;
  return std::max(written, position);
}

double ScreenCaptureRecorder::cameraTimelinePosition(MediaTime at) const {
  if (sessionStarted_ && firstFrameTime_ && firstFrameTime_->isNumeric()) {
    const MediaTime reference = pauseStartTime_ ? *pauseStartTime_ : at;
    const MediaTime t = (reference - *firstFrameTime_) - totalPauseDuration_;
    if (t.isNumeric() && std::isfinite(t.seconds())) return std::max(t.seconds(), 0.0);
  }
  return recordingDuration_;
}

double ScreenCaptureRecorder::cameraTimelinePosition() {
  const media::Clock* clock = streamClock_.load();
  return clock ? cameraTimelinePosition(clock->now()) : recordingDuration_.load();
}

std::optional<RecorderFailure> ScreenCaptureRecorder::pause() {
  if (state() != RecorderState::recording) {
    return RecorderError::invalidState("Cannot pause: recorder is " + stateText(state()));
  }
  videoQueue_.sync([this] { pauseOnVideoQueue(); });
  services_.cursor->pause();
  if (keyboardEnabled_) services_.keyboard->pause();
  if (cameraEnabled_) services_.camera->pause();
  return std::nullopt;
}

std::optional<RecorderFailure> ScreenCaptureRecorder::resume() {
  if (state() != RecorderState::paused) {
    return RecorderError::invalidState("Cannot resume: recorder is " + stateText(state()));
  }
  videoQueue_.sync([this] { resumeOnVideoQueue(); });
  services_.cursor->resume();
  if (keyboardEnabled_) services_.keyboard->resume();
  return std::nullopt;
}

std::optional<RecorderFailure> ScreenCaptureRecorder::setSystemAudio(bool enabled) {
  const RecorderState current = state();
  if (current != RecorderState::recording && current != RecorderState::paused) {
    return RecorderError::invalidState("Cannot change system audio: recorder is " + stateText(current));
  }
  if (!systemAudioAssetWriter_) {
    return RecorderError::invalidState("System audio cannot be changed for this recording");
  }
  systemAudioActive_ = enabled;
  if (enabled) systemAudioEverActive_ = true;
  return std::nullopt;
}

}  // namespace marvokel::daemon
