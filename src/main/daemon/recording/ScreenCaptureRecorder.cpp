#include "daemon/recording/ScreenCaptureRecorder.h"

#include <filesystem>

#include <fmt/format.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "daemon/recording/RecordingCaptureWindowRegistry.h"
#include "daemon/recording/media/AudioBufferQueue.h"
#include "daemon/recording/CursorTracker.h"
#include "daemon/recording/KeyboardTracker.h"
#include "daemon/recording/ScreenCaptureRecorderParts.h"

namespace marvokel::daemon {

using media::AudioChunk;
using media::MediaTime;

ScreenCaptureRecorder::Services ScreenCaptureRecorder::systemServices() {
  Services services;
  services.writers = media::libavWriterFactory();
  services.streams = x11ScreenStreamFactory();
  services.microphones = pulseMicrophoneSystem();
  services.desktop = x11RecordingDesktop();
  services.camera = std::make_shared<CameraRecorder>();
  services.cursor = std::make_shared<CursorTracker>();
  services.keyboard = std::make_shared<KeyboardTracker>();
  return services;
}

ScreenCaptureRecorder::ScreenCaptureRecorder(Services services)
    : services_(std::move(services)),
      registry_(services_.registry ? *services_.registry : RecordingCaptureWindowRegistry::shared()) {
  firstFrameTimer_.setSingleShot(true);
  QObject::connect(&firstFrameTimer_, &QTimer::timeout, [this] { firstFrameTimedOut(); });
  cameraStopper_ = std::make_unique<CameraStopper>(services_.camera, services_.cameraStopTimeLimit);
  idleFrameTimer_.setInterval(kIdleFrameCheck);
  QObject::connect(&idleFrameTimer_, &QTimer::timeout, [this] {
    const media::Clock* clock = streamClock_.load();
    if (!clock) return;
    videoQueue_.async([this, lookedAt = clock->now()] { repeatIdleFrame(lookedAt); });
  });
}

ScreenCaptureRecorder::~ScreenCaptureRecorder() {
  alive_.reset();
  firstFrameTimer_.stop();
  idleFrameTimer_.stop();
  unwatchVideoWriter();
  // Sources first: nothing may reach the queues or this object once they go.
  {
    std::unique_ptr<MicrophoneCapture> session;
    {
      std::lock_guard lock(micCaptureSessionLock_);
      session = std::move(micCaptureSessionStorage_);
    }
    session.reset();
  }
  streamClock_ = nullptr;
  stream_.reset();
  streamLink_.reset();
  videoQueue_.sync([] {});
  micQueue_.sync([] {});
  writerQueue_.sync([] {});
  if (auto queue = systemAudioQueue()) queue->cancel();
  if (auto queue = micQueueForWriting()) queue->cancel();
}

void ScreenCaptureRecorder::postToMain(std::function<void()> work) const {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [alive = std::weak_ptr<int>(alive_), work = std::move(work)] {
        if (alive.lock()) work();
      },
      Qt::QueuedConnection);
}

void ScreenCaptureRecorder::reportError(std::uint64_t sessionID, RecorderFailure failure) {
  postToMain([this, sessionID, failure = std::move(failure)] {
    if (onError) onError(sessionID, failure);
  });
}

std::string ScreenCaptureRecorder::folderPath(const char* name) const {
  const std::filesystem::path output = config_ ? config_->outputPath : std::string();
  return (output.parent_path() / name).string();
}

void ScreenCaptureRecorder::setMicrophone(bool enabled, std::optional<std::string> deviceId,
                                          std::optional<std::string> deviceName, RecorderDone done) {
  done(setMicrophone(enabled, std::move(deviceId), std::move(deviceName)));
}

void ScreenCaptureRecorder::setSystemAudio(bool enabled, RecorderDone done) { done(setSystemAudio(enabled)); }

void ScreenCaptureRecorder::setCamera(bool enabled, RecorderDone done) { done(setCamera(enabled)); }

void ScreenCaptureRecorder::waitForPendingSamples() {
  videoQueue_.sync([] {});
  micQueue_.sync([] {});
  writerQueue_.sync([] {});
}

std::shared_ptr<media::AudioBufferQueue> ScreenCaptureRecorder::systemAudioQueue() const {
  std::lock_guard lock(queuesMutex_);
  return systemAudioBufferQueue_;
}

std::shared_ptr<media::AudioBufferQueue> ScreenCaptureRecorder::micQueueForWriting() const {
  std::lock_guard lock(queuesMutex_);
  return micBufferQueue_;
}

std::shared_ptr<media::AudioBufferQueue> ScreenCaptureRecorder::makeAudioBufferQueue(
    std::shared_ptr<media::MediaWriter> writer, std::shared_ptr<media::AudioInput> input) {
  const std::weak_ptr<int> alive = alive_;
  const std::optional<std::uint64_t> session = activeSessionID_;
  return media::AudioBufferQueue::make(
      std::move(writer), std::move(input), media::AudioBufferQueue::kDefaultMaximumQueuedBytes,
      [alive](const AudioChunk& chunk, MediaTime fitting) -> std::optional<AudioChunk> {
        if (!alive.lock()) return std::nullopt;
        return media::silencePrefix(chunk, fitting);
      },
      [alive](const AudioChunk& chunk, MediaTime start) -> std::optional<AudioChunk> {
        if (!alive.lock()) return std::nullopt;
        return media::retimed(chunk, start);
      },
      [](const AudioChunk&) {},
      [this, alive, session](const RecorderFailure& failure) {
        if (!alive.lock()) return;
        // A queue of an earlier session reports to nobody.
        postToMain([this, session, failure] {
          if (session && activeSessionID_ == session && onError) onError(*session, failure);
        });
      });
}

void ScreenCaptureRecorder::configureSystemAudioBufferQueue() {
  if (!systemAudioAssetWriter_ || !systemAudioInput_) return;
  auto queue = makeAudioBufferQueue(systemAudioAssetWriter_, systemAudioInput_);
  std::lock_guard lock(queuesMutex_);
  systemAudioBufferQueue_ = std::move(queue);
}

void ScreenCaptureRecorder::configureMicrophoneBufferQueue() {
  if (!micAudioAssetWriter_ || !micAudioInput_) return;
  auto queue = makeAudioBufferQueue(micAudioAssetWriter_, micAudioInput_);
  std::lock_guard lock(queuesMutex_);
  micBufferQueue_ = std::move(queue);
}

void ScreenCaptureRecorder::watchVideoWriter() {
  unwatchVideoWriter();
  if (!assetWriter_ || !activeSessionID_) return;
  const std::uint64_t session = *activeSessionID_;
  const std::weak_ptr<media::MediaWriter> watched = assetWriter_;
  // Told once, from the writer's thread; the report is checked on the main thread.
  auto told = std::make_shared<std::atomic<bool>>(false);
  videoWriterObservation_ = assetWriter_->addObserver([this, alive = std::weak_ptr<int>(alive_), watched, told, session] {
    const auto writer = watched.lock();
    if (!writer || writer->status() != media::MediaWriter::Status::failed || !alive.lock()) return;
    if (told->exchange(true)) return;
    RecorderFailure failure = RecorderError::capture("Asset writer error: " + writer->error().value_or("unknown error"));
    postToMain([this, session, failure = std::move(failure)] {
      // The stop reports a failed writer itself.
      if (activeSessionID_ != session || lifecycle_.isStopping || !onError) return;
      onError(session, failure);
    });
  });
}

void ScreenCaptureRecorder::unwatchVideoWriter() {
  if (auto token = std::exchange(videoWriterObservation_, std::nullopt); token && assetWriter_) {
    assetWriter_->removeObserver(*token);
  }
}

void ScreenCaptureRecorder::streamDidStop(std::uint64_t streamID, const StreamError& error) {
  if (!streamFailures_.enqueue(streamErrorFailure(error), streamID)) return;
  postToMain([this, streamID] {
    for (const StreamFailureRecord& record : streamFailures_.drain(streamID)) handleStreamFailure(record);
  });
}

void ScreenCaptureRecorder::handleStreamFailure(const StreamFailureRecord& record) {
  if (!activeSessionID_) return;
  const std::uint64_t session = *activeSessionID_;
  const bool capturingWindow = config_ && config_->windowID;
  RecorderFailure failure = RecorderError::streamFailure(record.error, capturingWindow);

  if (lifecycle_.isStopping) {
    // A vanished window ends the recording anyway. (Our streams never report
    // a stop by the user: only the recorder stops them.)
    if (isTargetClosed(failure)) return;
    if (!streamStopFailure_) {
      streamStopFailure_ = RecorderError::capture("Screen capture stopped unexpectedly: " + record.error.description());
    }
    return;
  }
  if (lifecycle_.isStarting) {
    videoQueue_.sync([&] {
      if (startupFrame_) startupFrame_->finish(failure);
      startupFrame_.reset();
    });
    if (onError) onError(session, failure);
    return;
  }
  const RecorderState current = state();
  if (current == RecorderState::recording || current == RecorderState::paused) {
    if (onError) onError(session, failure);
  }
}

void ScreenCaptureRecorder::resetRecordingState() {
  registry_.finishCaptureStart();
  registry_.setFilterUpdater();

  idleFrameTimer_.stop();
  unwatchVideoWriter();
  assetWriter_.reset();
  videoInput_.reset();
  lastVideoFrame_.reset();
  pendingVideoFrame_.reset();

  {
    std::lock_guard lock(queuesMutex_);
    systemAudioBufferQueue_.reset();
    micBufferQueue_.reset();
  }
  systemAudioAssetWriter_.reset();
  systemAudioInput_.reset();
  systemAudioOutputPath_.reset();
  systemAudioSessionStarted_ = false;
  systemAudioActive_ = false;
  systemAudioEverActive_ = false;
  lastSystemAudioEndTime_ = MediaTime::zero();
  systemAudioWrittenEndTime_ = MediaTime::zero();
  systemAudioGapRemainder_ = MediaTime::zero();

  micAudioAssetWriter_.reset();
  micAudioInput_.reset();
  micAudioOutputPath_.reset();
  micAudioSessionStarted_ = false;
  micPendingStartTime_.reset();
  micPauseAnchor_ = MediaTime::zero();
  lastMicWriteEndTime_.reset();
  firstMicTime_.reset();

  cameraVisibleRanges_.clear();
  cameraRangeOpenStart_.reset();

  sessionStarted_ = false;
  firstFrameTime_.reset();
  pauseStartTime_.reset();
  pausedScreenFrame_.reset();
  totalPauseDuration_ = MediaTime::zero();
  recordingDuration_ = 0;

  activeSessionID_.reset();
  streamStopFailure_.reset();
  streamFailures_.close();
}

}  // namespace marvokel::daemon
