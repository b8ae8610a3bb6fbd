// The microphone of a screen recording: its capture, the gate in front of
// mic.m4a, and the mapping of its buffers onto the video timeline.
#include <filesystem>

#include "common/log/Log.h"
#include "daemon/recording/media/AudioBufferQueue.h"
#include "daemon/recording/ScreenCaptureRecorder.h"
#include "daemon/recording/ScreenCaptureRecorderParts.h"

namespace marvokel::daemon {

using media::AudioChunk;
using media::MediaTime;

std::optional<RecorderFailure> ScreenCaptureRecorder::setupMicrophoneCapture(
    const std::optional<std::string>& deviceId, const std::optional<std::string>& deviceName) {
  auto device = resolveMicrophoneDevice(*services_.microphones, deviceId, deviceName);
  if (!device) return RecorderError::configuration(device.error());
  auto capture = services_.microphones->open(
      *device, [this](const AudioChunk& buffer) { captureOutput(buffer); }, micQueue_,
      [](std::string message) { log::error("recorder", "microphone capture failed: {}", message); });
  if (!capture) return platformFailure(kRecorderMicrophoneDomain, capture.error());
  MicrophoneCapture* session = capture->get();
  {
    std::lock_guard lock(micCaptureSessionLock_);
    micCaptureSessionStorage_ = std::move(*capture);
  }
  session->start();
  return std::nullopt;
}

std::optional<RecorderFailure> ScreenCaptureRecorder::swapMicrophoneDevice(
    const std::optional<std::string>& deviceId, const std::optional<std::string>& deviceName) {
  MicrophoneCapture* session = nullptr;
  {
    std::lock_guard lock(micCaptureSessionLock_);
    session = micCaptureSessionStorage_.get();
  }
  if (!session) return std::nullopt;
  auto device = resolveMicrophoneDevice(*services_.microphones, deviceId, deviceName);
  if (!device) return RecorderError::configuration(device.error());
  if (session->device().uniqueID == device->uniqueID) return std::nullopt;
  // Same clock after the switch: the buffers keep their anchoring.
  if (auto error = session->switchDevice(*device)) return platformFailure(kRecorderMicrophoneDomain, *error);
  return std::nullopt;
}

void ScreenCaptureRecorder::stopMicrophoneCapture() {
  std::unique_ptr<MicrophoneCapture> session;
  {
    std::lock_guard lock(micCaptureSessionLock_);
    session = std::move(micCaptureSessionStorage_);
  }
  if (!session) return;
  session->stop();
  // Buffers already handed to the microphone queue may still read its clock.
  micQueue_.sync([] {});
}

std::optional<RecorderFailure> ScreenCaptureRecorder::setMicrophone(bool enabled, std::optional<std::string> deviceId,
                                                                    std::optional<std::string> deviceName) {
  const RecorderState current = state();
  if (current != RecorderState::recording && current != RecorderState::paused) {
    return RecorderError::invalidState("Cannot change the microphone: recorder is " + stateText(current));
  }
  if (!enabled) {
    micEnabled_ = false;
    stopMicrophoneCapture();
    return std::nullopt;
  }
  bool running = false;
  {
    std::lock_guard lock(micCaptureSessionLock_);
    running = micCaptureSessionStorage_ != nullptr;
  }
  if (running) {
    if (auto failure = swapMicrophoneDevice(deviceId, deviceName)) return failure;
    micEnabled_ = true;
    return std::nullopt;
  }
  return startMicrophoneDuringRecording(deviceId, deviceName);
}

std::optional<RecorderFailure> ScreenCaptureRecorder::startMicrophoneDuringRecording(
    const std::optional<std::string>& deviceId, const std::optional<std::string>& deviceName) {
  if (!config_) return RecorderError::configuration("Recording config not set");
  if (!micAudioAssetWriter_) {
    const std::string path = folderPath("mic.m4a");
    micAudioOutputPath_ = path;
    if (auto failure = removeExisting(path)) return failure;
    auto handle = makeAudioWriter(path);
    if (!handle) return handle.error();
    if (!handle->audio) return RecorderError::configuration("Cannot add microphone input to writer");
    if (!handle->writer->startWriting()) {
      return RecorderError::capture("Failed to start mic audio writer: " +
                                    handle->writer->error().value_or("unknown error"));
    }
    videoQueue_.sync([&] { installMicrophoneWriter(*handle); });
  }
  MediaTime position;
  videoQueue_.sync([&] { position = microphoneScreenTimeline().position; });
  micQueue_.sync([&] { micPendingStartTime_ = position; });
  if (auto failure = setupMicrophoneCapture(deviceId, deviceName)) {
    micQueue_.sync([this] { micPendingStartTime_.reset(); });
    stopMicrophoneCapture();
    return failure;
  }
  micEnabled_ = true;
  return std::nullopt;
}

void ScreenCaptureRecorder::installMicrophoneWriter(media::AudioWriterHandle handle) {
  micAudioAssetWriter_ = handle.writer;
  micAudioInput_ = handle.audio;
  if (sessionStarted_ && !micAudioSessionStarted_ && micAudioAssetWriter_) {
    micAudioAssetWriter_->startSession(MediaTime::zero());
    configureMicrophoneBufferQueue();
    micAudioSessionStarted_ = true;
  }
}

void ScreenCaptureRecorder::captureOutput(const AudioChunk& buffer) {
  bool accepted = false;
  videoQueue_.sync([&] {
    const RecorderState current = state_;
    accepted = (current == RecorderState::recording || acceptingStartupFrames_) && sessionStarted_ &&
               micAudioSessionStarted_;
  });
  if (!accepted) return;
  ++micSampleCount_;
  const media::Clock* clock = nullptr;
  {
    std::lock_guard lock(micCaptureSessionLock_);
    if (micCaptureSessionStorage_) clock = micCaptureSessionStorage_->synchronizationClock();
  }
  writeMicAudioSample(buffer, clock);
}

media::MediaTime ScreenCaptureRecorder::latestScreenPresentationTime() const {
  if (firstFrameTime_ && firstFrameTime_->isNumeric() && lastFrameTime_.isNumeric()) {
    const MediaTime latest = (lastFrameTime_ - *firstFrameTime_) - totalPauseDuration_;
    if (latest.isNumeric()) return media::maximum(latest, lastVideoTime_);
  }
  return lastVideoTime_;
}

ScreenCaptureRecorder::MicrophoneTimeline ScreenCaptureRecorder::microphoneScreenTimeline() const {
  MicrophoneTimeline timeline;
  timeline.hasVideo = sessionStarted_ || videoFrameCount_ > 0;
  timeline.position = timeline.hasVideo ? latestScreenPresentationTime() : MediaTime::zero();
  timeline.clock = streamClock_.load();
  if (sessionStarted_ && firstFrameTime_ && firstFrameTime_->isNumeric() && timeline.clock) {
    const MediaTime now = timeline.clock->now();
    if (now.isNumeric()) {
      // The timeline stands still during a pause.
      const MediaTime reference = pauseStartTime_ ? *pauseStartTime_ : now;
      const MediaTime live = (reference - *firstFrameTime_) - totalPauseDuration_;
      if (live.isNumeric()) {
        timeline.position = media::maximum(timeline.position, media::maximum(live, MediaTime::zero()));
      }
    }
  }
  timeline.paused = totalPauseDuration_;
  timeline.origin = firstFrameTime_;
  return timeline;
}

void ScreenCaptureRecorder::reportMicFailure(const std::string& message) {
  if (auto queue = micQueueForWriting()) queue->reportFailure(RecorderError::capture(message));
}

void ScreenCaptureRecorder::writeMicAudioSample(const AudioChunk& buffer, const media::Clock* clock) {
  auto queue = micQueueForWriting();
  if (!queue) return;
  MicrophoneTimeline screen;
  videoQueue_.sync([&] { screen = microphoneScreenTimeline(); });
  if (!screen.hasVideo) return;
  auto normalized = media::interleaved(buffer);
  if (!normalized) return reportMicFailure("Could not normalize microphone audio");
  const MediaTime pts = normalized->pts;
  const MediaTime zero = MediaTime::zero();
  const MediaTime lastEnd = lastMicWriteEndTime_.value_or(zero);

  if (micPendingStartTime_ || !firstMicTime_) {
    MediaTime mapped = zero;
    if (clock && screen.clock && screen.origin && screen.origin->isNumeric()) {
      const MediaTime onStream = media::convertTime(pts, *clock, *screen.clock);
      const MediaTime candidate = (onStream - *screen.origin) - screen.paused;
      if (candidate.isNumeric()) mapped = media::maximum(zero, candidate);
    }
    MediaTime start = media::maximum(mapped, lastEnd);
    if (micPendingStartTime_) {
      start = media::maximum(*micPendingStartTime_, start);
      micPendingStartTime_.reset();
    }
    firstMicTime_ = pts - start;
    micPauseAnchor_ = screen.paused;
    if (!appendMicSilence(lastEnd, start, *normalized)) return;
  }

  MediaTime t = (pts - *firstMicTime_) - (screen.paused - micPauseAnchor_);
  t = media::maximum(t, zero);
  t = media::minimum(t, screen.position + MediaTime::make(1, 10));
  if (lastMicWriteEndTime_) t = media::maximum(t, *lastMicWriteEndTime_);
  auto placed = media::retimed(*normalized, t);
  if (!placed) return reportMicFailure("Could not time microphone audio");
  if (queue->enqueue(*placed)) lastMicWriteEndTime_ = placed->pts + placed->duration();
}

bool ScreenCaptureRecorder::appendMicSilence(MediaTime from, MediaTime until, const AudioChunk& like) {
  if (from >= until) return true;
  auto silence = media::muted(like);
  if (!silence) {
    reportMicFailure("Could not create microphone silence");
    return false;
  }
  const MediaTime length = silence->duration();
  if (!length.isNumeric() || length <= MediaTime::zero()) {
    reportMicFailure("Invalid microphone silence duration");
    return false;
  }
  auto queue = micQueueForWriting();
  if (!queue) return false;
  if (!queue->enqueueSilence(*silence, from, until)) return false;
  lastMicWriteEndTime_ = until;
  return true;
}

}  // namespace marvokel::daemon
