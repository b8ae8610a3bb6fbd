#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include <QTimer>
#include <vector>

#include "common/thread/SerialQueue.h"
#include "daemon/recording/CameraRecorder.h"
#include "daemon/recording/CameraStopper.h"
#include "daemon/recording/MicrophoneCapture.h"
#include "daemon/recording/RecorderBackends.h"
#include "daemon/recording/RecorderLifecycle.h"
#include "daemon/recording/RecordingDesktop.h"
#include "daemon/recording/ReplacedFiles.h"
#include "daemon/recording/WindowRecordingFrame.h"
#include "daemon/recording/RecordingRecords.h"
#include "daemon/recording/ScreenStream.h"
#include "daemon/recording/media/MediaTime.h"
#include "daemon/recording/media/AudioBufferQueue.h"
#include "daemon/recording/media/MediaWriter.h"

namespace marvokel::daemon {

class CursorTracker;
class KeyboardTracker;
class RecordingCaptureWindowRegistry;

// Records a display, an area of a display or a window into a QuickTime movie,
// with system audio (system.m4a) and the microphone (mic.m4a) beside it, and
// drives the camera recorder and the cursor and keyboard trackers. One
// instance serves one recording after another.
//
// Threads: start, stop, pause, resume and the set* calls come from the main
// thread (the Qt event loop), and their completions run there too. Stream
// samples arrive on `videoQueue`; frames are appended on `writerQueue`;
// microphone samples arrive on `micQueue`. Hops go main -> video or mic,
// mic -> video, video -> writer, never the other way round.
class ScreenCaptureRecorder final : public ScreenRecorderBackend {
 public:
  // A start fails when no screen frame is written within this time.
  static constexpr std::chrono::nanoseconds kFirstFrameTimeout{8'000'000'000};
  // A screen that does not change gets its last frame again this often, so
  // that the movie on disk keeps up with the recording (a recorder that dies
  // leaves a movie as long as the recording, give or take a fragment).
  static constexpr std::chrono::milliseconds kIdleFrameInterval{500};
  // An encoder may keep frames before it gives the first one back (x264 with
  // frame threads keeps one a thread), and a few repeats alone would then
  // leave the file behind by seconds. While the file lacks frames older than
  // kFileLagLimit, the last frame is written again this often, until the
  // encoder has given them up: a recorder that dies loses that lag and the
  // fragment under way, whatever moves on the screen.
  static constexpr std::chrono::milliseconds kFlushFrameInterval{50};
  static constexpr std::chrono::milliseconds kFileLagLimit{500};
  // How long after it is due a repeated frame waits for a real one still
  // being grabbed (less while the file lags), and how often the recorder looks.
  static constexpr std::chrono::milliseconds kIdleFrameGrace{250};
  static constexpr std::chrono::milliseconds kFlushFrameGrace{100};
  static constexpr std::chrono::milliseconds kIdleFrameCheck{50};

  // What the recorder works with; tests pass fakes.
  struct Services {
    std::shared_ptr<media::WriterFactory> writers;
    std::shared_ptr<ScreenStreamFactory> streams;
    std::shared_ptr<MicrophoneSystem> microphones;
    std::shared_ptr<RecordingDesktop> desktop;
    std::shared_ptr<CameraRecorder> camera;
    std::shared_ptr<CursorTracker> cursor;
    std::shared_ptr<KeyboardTracker> keyboard;
    RecordingCaptureWindowRegistry* registry = nullptr;  // the shared registry when null
    std::chrono::nanoseconds firstFrameTimeout = kFirstFrameTimeout;
    std::chrono::milliseconds cameraStopTimeLimit = CameraStopper::kTimeLimit;
  };

  // The desktop's streams, the sound server's microphones, libav writers.
  static Services systemServices();

  explicit ScreenCaptureRecorder(Services services);
  ~ScreenCaptureRecorder() override;
  ScreenCaptureRecorder(const ScreenCaptureRecorder&) = delete;
  ScreenCaptureRecorder& operator=(const ScreenCaptureRecorder&) = delete;

  // ScreenRecorderBackend
  void start(RecordingConfig config, std::uint64_t sessionID, RecorderDone done) override;
  void stop(RecorderStopDone done) override;
  std::optional<RecorderFailure> pause() override;
  std::optional<RecorderFailure> resume() override;
  RecorderStatus status() const override { return getStatus(); }
  void setMicrophone(bool enabled, std::optional<std::string> deviceId, std::optional<std::string> deviceName,
                     RecorderDone done) override;
  void setSystemAudio(bool enabled, RecorderDone done) override;
  void setCamera(bool enabled, RecorderDone done) override;

  RecorderState state() const { return state_.load(); }
  RecorderStatus getStatus() const { return {state(), recordingDuration_.load()}; }
  std::optional<RecorderFailure> setMicrophone(bool enabled, std::optional<std::string> deviceId,
                                               std::optional<std::string> deviceName);
  std::optional<RecorderFailure> setSystemAudio(bool enabled);
  std::optional<RecorderFailure> setCamera(bool enabled);

  // Called on `videoQueue` when the timeline is anchored.
  std::function<void()> onFirstFrame;

  // Runs everything already queued on the video, microphone and writer queues.
  void waitForPendingSamples();

 private:
  using Failure = RecorderFailure;
  using Done = std::function<void(std::optional<Failure>)>;
  struct StreamLink;
  struct StartupSignal;
  // What the first-frame wait learns: a written frame, a failure, or neither
  // (the signal was closed without a frame).
  struct StartupOutcome {
    bool frame = false;
    std::optional<RecorderFailure> failure;
  };
  struct StopRun;

  struct PendingFrame {
    media::PixelBufferRef frame;
    media::MediaTime time;
  };

  // Main-thread plumbing: runs `work` in a later turn of the event loop, unless
  // the recorder is gone by then. Callable from any thread.
  void postToMain(std::function<void()> work) const;

  // Start (ScreenCaptureRecorderStart.cpp).
  void startCapture(Done done);
  void startScreenStream(std::function<void(Done)> operation, Done done);
  void decideFirstFrame(std::uint64_t generation, StartupOutcome outcome);
  void resolveFirstFrame(StartupOutcome outcome);
  void firstFrameTimedOut();
  void rollbackFailedStart(std::function<void()> done);
  // Moves a file this start replaces aside (see ReplacedFiles).
  std::optional<Failure> replaceLater(const std::string& path);
  // Reports a failure of the screen video's writer through onError as soon as
  // it happens (a full disk), not only at the stop.
  void watchVideoWriter();
  void unwatchVideoWriter();
  // The writer's pool serves the window framing as it is: no extra buffer attributes.
  std::optional<Failure> prepareVideoWriter(const std::string& path, int width, int height, int frameRate,
                                            media::PixelBuffer::Format frames);
  std::expected<media::AudioWriterHandle, Failure> makeAudioWriter(const std::string& path);
  void updateCaptureFilter(std::uint32_t displayID, std::vector<std::int64_t> requested,
                           std::vector<std::uint32_t> excluding, std::function<void(std::optional<std::string>)> done);
  void stopStream(std::function<void()> done);
  void retireStream();

  // Samples (ScreenCaptureRecorderSamples.cpp), on videoQueue.
  void streamDidOutput(StreamIdentity streamID, std::variant<ScreenSample, media::AudioChunk> sample);
  void handleStreamSample(std::variant<ScreenSample, media::AudioChunk> sample);
  void appendSystemAudioBuffer(const media::AudioChunk& buffer, media::MediaTime at);
  void reportSystemAudioFailure(const std::string& message);
  void writeScreenFrame(const ScreenSample& sample, media::MediaTime at);
  void appendScreenFrame(const ScreenSample& sample, media::MediaTime at);
  // The last frame again when the screen has not changed for a while;
  // `lookedAt`: the stream clock when the main thread looked.
  void repeatIdleFrame(media::MediaTime lookedAt);

  // Pause and resume steps, on videoQueue.
  void pauseOnVideoQueue();
  void resumeOnVideoQueue();
  double snapshotStopTime();

  // Microphone (ScreenCaptureRecorderMicrophone.cpp).
  std::optional<Failure> setupMicrophoneCapture(const std::optional<std::string>& deviceId,
                                                const std::optional<std::string>& deviceName);
  std::optional<Failure> swapMicrophoneDevice(const std::optional<std::string>& deviceId,
                                              const std::optional<std::string>& deviceName);
  std::optional<Failure> startMicrophoneDuringRecording(const std::optional<std::string>& deviceId,
                                                        const std::optional<std::string>& deviceName);
  void stopMicrophoneCapture();
  void installMicrophoneWriter(media::AudioWriterHandle handle);
  void captureOutput(const media::AudioChunk& buffer);
  void writeMicAudioSample(const media::AudioChunk& buffer, const media::Clock* clock);
  bool appendMicSilence(media::MediaTime from, media::MediaTime until, const media::AudioChunk& like);
  void reportMicFailure(const std::string& message);
  struct MicrophoneTimeline {
    media::MediaTime position;
    media::MediaTime paused;
    bool hasVideo = false;
    std::optional<media::MediaTime> origin;
    const media::Clock* clock = nullptr;
  };
  MicrophoneTimeline microphoneScreenTimeline() const;
  media::MediaTime latestScreenPresentationTime() const;

  // Audio queues.
  std::shared_ptr<media::AudioBufferQueue> makeAudioBufferQueue(std::shared_ptr<media::MediaWriter> writer,
                                                         std::shared_ptr<media::AudioInput> input);
  void configureSystemAudioBufferQueue();
  void configureMicrophoneBufferQueue();
  std::shared_ptr<media::AudioBufferQueue> systemAudioQueue() const;
  std::shared_ptr<media::AudioBufferQueue> micQueueForWriting() const;

  // Camera (ScreenCaptureRecorderCamera.cpp).
  std::optional<Failure> startCameraDuringRecording();
  void closeCameraRange(std::optional<double> at);
  double cameraTimelinePosition();  // on videoQueue
  double cameraTimelinePosition(media::MediaTime at) const;

  // Stop (ScreenCaptureRecorderStop.cpp).
  void stopCameraThen(std::shared_ptr<StopRun> run, std::function<void()> next);
  void closeVideoTrack(std::shared_ptr<StopRun> run, std::function<void()> next);
  void finishAudioQueues(std::shared_ptr<StopRun> run, std::function<void()> next);
  void finishWriters(std::shared_ptr<StopRun> run, std::function<void()> next);
  void completeStop(std::shared_ptr<StopRun> run);

  // Failures.
  void streamDidStop(StreamIdentity streamID, const StreamError& error);
  void handleStreamFailure(const StreamFailureRecord& record);
  // Calls onError on the main thread.
  void reportError(std::uint64_t sessionID, Failure failure);
  void resetRecordingState();
  std::string folderPath(const char* name) const;

  Services services_;
  RecordingCaptureWindowRegistry& registry_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  // The running stream and its output link (main thread; the clock is read
  // on the queues while the stream exists).
  std::unique_ptr<StreamLink> streamLink_;
  std::unique_ptr<ScreenStream> stream_;
  std::atomic<const media::Clock*> streamClock_{nullptr};
  StreamIdentity nextStreamID_ = 1;
  StreamFailureInbox streamFailures_;

  // Screen video writer.
  std::shared_ptr<media::MediaWriter> assetWriter_;
  std::shared_ptr<media::VideoInput> videoInput_;
  std::optional<std::uint64_t> videoWriterObservation_;  // main thread
  WindowRecordingFrame windowFrame_;
  // Files this start replaces, back in place if it fails (main thread).
  ReplacedFiles replacedFiles_;
  // Looks for an unchanged screen while recording (main thread).
  QTimer idleFrameTimer_;

  // System audio.
  std::shared_ptr<media::MediaWriter> systemAudioAssetWriter_;
  std::shared_ptr<media::AudioInput> systemAudioInput_;
  std::shared_ptr<media::AudioBufferQueue> systemAudioBufferQueue_;  // guarded by queuesMutex_
  bool systemAudioSessionStarted_ = false;
  std::optional<std::string> systemAudioOutputPath_;
  std::atomic<bool> systemAudioActive_{false};
  std::atomic<bool> systemAudioEverActive_{false};
  media::MediaTime lastSystemAudioEndTime_ = media::MediaTime::zero();
  media::MediaTime systemAudioWrittenEndTime_ = media::MediaTime::zero();
  media::MediaTime systemAudioGapRemainder_ = media::MediaTime::zero();

  // Microphone writer and timing.
  std::shared_ptr<media::MediaWriter> micAudioAssetWriter_;
  std::shared_ptr<media::AudioInput> micAudioInput_;
  std::shared_ptr<media::AudioBufferQueue> micBufferQueue_;  // guarded by queuesMutex_
  bool micAudioSessionStarted_ = false;
  std::optional<std::string> micAudioOutputPath_;
  std::optional<media::MediaTime> micPendingStartTime_;  // micQueue
  media::MediaTime micPauseAnchor_ = media::MediaTime::zero();
  std::optional<media::MediaTime> lastMicWriteEndTime_;
  mutable std::mutex queuesMutex_;

  // Start-up and timeline (videoQueue).
  bool acceptingStartupFrames_ = false;
  std::shared_ptr<StartupSignal> startupFrame_;
  // The first-frame wait (main thread).
  std::uint64_t startupGeneration_ = 0;
  std::optional<StartupOutcome> startupOutcome_;
  std::function<void(StartupOutcome)> firstFrameWaiter_;
  QTimer firstFrameTimer_;
  bool sessionStarted_ = false;
  std::optional<media::MediaTime> firstFrameTime_;
  media::MediaTime lastFrameTime_ = media::MediaTime::zero();
  std::optional<media::MediaTime> pauseStartTime_;
  std::optional<ScreenSample> pausedScreenFrame_;
  media::MediaTime totalPauseDuration_ = media::MediaTime::zero();

  std::atomic<RecorderState> state_{RecorderState::idle};
  RecorderLifecycleGuard lifecycle_;
  std::optional<RecordingConfig> config_;
  std::optional<std::uint64_t> activeSessionID_;
  std::optional<Failure> streamStopFailure_;
  std::atomic<double> recordingDuration_{0};
  std::int64_t videoWidth_ = 1920;
  std::int64_t videoHeight_ = 1080;

  // Microphone capture.
  bool micEnabled_ = false;
  mutable std::mutex micCaptureSessionLock_;
  std::unique_ptr<MicrophoneCapture> micCaptureSessionStorage_;  // guarded by micCaptureSessionLock_
  std::atomic<std::int64_t> micSampleCount_{0};
  std::optional<media::MediaTime> firstMicTime_;

  // Frame path (writerQueue).
  std::int64_t videoFrameCount_ = 0;
  media::MediaTime lastVideoTime_ = media::MediaTime::zero();
  media::PixelBufferRef lastVideoFrame_;
  std::optional<PendingFrame> pendingVideoFrame_;
  media::MediaTime videoFrameDuration_ = media::MediaTime::make(1, 30);

  bool keyboardEnabled_ = false;
  std::atomic<bool> cameraEnabled_{false};
  std::vector<CameraVisibleRange> cameraVisibleRanges_;
  std::optional<double> cameraRangeOpenStart_;

  // Runs the camera's stop off the main thread; waits for it when it goes.
  std::unique_ptr<CameraStopper> cameraStopper_;

  // Last: the queues stop (running what they hold) before the fields go.
  thread::SerialQueue videoQueue_{"com.kestrawin.marvokel.screen-recorder.video"};
  thread::SerialQueue writerQueue_{"com.kestrawin.marvokel.screen-recorder.writer"};
  thread::SerialQueue micQueue_{"com.kestrawin.marvokel.screen-recorder.mic"};
};

}  // namespace marvokel::daemon
