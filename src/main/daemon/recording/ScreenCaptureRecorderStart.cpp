// The start of a screen recording: target, writers, stream, first frame, and
// the rollback of a start that failed.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "daemon/recording/RecordingCaptureWindowRegistry.h"
#include "daemon/recording/RecordingWindowTarget.h"
#include "daemon/recording/media/AudioBufferQueue.h"
#include "daemon/recording/CursorTracker.h"
#include "daemon/recording/KeyboardTracker.h"
#include "daemon/recording/RecordingGeometry.h"
#include "daemon/recording/ScreenCaptureRecorder.h"
#include "daemon/recording/ScreenCaptureRecorderParts.h"

namespace marvokel::daemon {

using media::MediaTime;

namespace {

std::string writerErrorText(const media::MediaWriter& writer) { return writer.error().value_or("unknown error"); }

// The exclusions resolved against every window that exists, not only the
// listed ones: under a window manager the list holds managed clients only, while
// our own panels and popups are override-redirect or not yet mapped. The
// filter names the listed ones in the content's order, then the others.
struct Exclusions {
  ResolvedExclusions resolved;
  std::vector<std::uint32_t> filterIds;
};
Exclusions resolveExclusions(RecordingDesktop& desktop, const ShareableContent& content,
                             const std::vector<std::int64_t>& requested, const std::vector<std::uint32_t>& registered,
                             std::optional<std::uint32_t> selectedWindowID) {
  std::set<std::uint32_t> available;
  for (const ShareableWindow& w : content.windows) available.insert(w.windowID);
  std::vector<std::uint32_t> unlisted;
  for (const std::uint32_t id : recordingExclusionWindowIDs(requested, registered, selectedWindowID)) {
    if (!available.contains(id)) unlisted.push_back(id);
  }
  if (!unlisted.empty()) {
    for (const std::uint32_t id : desktop.existingWindows(unlisted)) available.insert(id);
  }
  Exclusions out{resolvedRecordingExclusionWindowIDs(requested, registered, selectedWindowID, available), {}};
  if (out.resolved.error) return out;
  const auto& ids = out.resolved.ids;
  std::set<std::uint32_t> listed;
  for (const ShareableWindow& w : content.windows) {
    if (std::binary_search(ids.begin(), ids.end(), w.windowID) && listed.insert(w.windowID).second) {
      out.filterIds.push_back(w.windowID);
    }
  }
  for (const std::uint32_t id : ids) {
    if (!listed.contains(id)) out.filterIds.push_back(id);
  }
  return out;
}

}  // namespace

std::int64_t videoBitRate(int width, int height, int frameRate) {
  const double wanted = double(width) * double(height) * 12.0 * double(frameRate);
  const auto truncated = static_cast<std::int64_t>(std::min(wanted, 1e18));
  return std::clamp<std::int64_t>(truncated, 50'000'000, 200'000'000);
}

void ScreenCaptureRecorder::start(RecordingConfig config, std::uint64_t sessionID, RecorderDone done) {
  const RecorderState current = state();
  if (!lifecycle_.beginStart(current)) {
    Failure failure = RecorderError::invalidState(fmt::format(
        "Cannot start: recorder is {} or a lifecycle transition is in progress", stateText(current)));
    postToMain([done = std::move(done), failure = std::move(failure)] { done(failure); });
    return;
  }
  config_ = std::move(config);
  activeSessionID_ = sessionID;
  startCapture([this, done = std::move(done)](std::optional<Failure> failure) mutable {
    if (failure) {
      rollbackFailedStart([this, done = std::move(done), failure = std::move(failure)] {
        lifecycle_.finishStart();
        done(failure);
      });
      return;
    }
    // The recording has begun: what it replaces is gone for good.
    replacedFiles_.discard();
    idleFrameTimer_.start();
    lifecycle_.finishStart();
    done(std::nullopt);
  });
}

void ScreenCaptureRecorder::startCapture(Done done) {
  registry_.beginCaptureStart();
  const RecordingConfig& config = *config_;
  RecordingDesktop& desktop = *services_.desktop;

  auto content = desktop.shareableContent(true);
  if (!content) return done(platformFailure(kRecorderDesktopDomain, content.error()));

  std::optional<ShareableWindow> window;
  if (config.windowID) {
    for (const ShareableWindow& candidate : content->windows) {
      if (candidate.windowID == *config.windowID) {
        window = candidate;
        break;
      }
    }
    if (!window) {
      const bool absent =
          std::holds_alternative<RecordingWindowTarget::Absent>(desktop.observeWindow(*config.windowID));
      return done(absent ? RecorderError::targetClosed()
                         : RecorderError::configuration("The window to record is not visible"));
    }
  }

  std::vector<std::uint32_t> displayIDs;
  for (const ShareableDisplay& display : content->displays) displayIDs.push_back(display.displayID);
  const std::optional<std::uint32_t> windowDisplayID =
      window ? displayContainingWindow(content->displays, window->frame) : std::nullopt;
  auto chosen = recordingDisplayID(displayIDs, windowDisplayID, config.displayID, desktop.mainDisplayID());
  if (!chosen) return done(RecorderError::configuration(chosen.error()));
  const auto displayIt = std::find_if(content->displays.begin(), content->displays.end(),
                                      [&](const ShareableDisplay& d) { return d.displayID == *chosen; });
  if (displayIt == content->displays.end()) return done(RecorderError::configuration("No display found"));
  const ShareableDisplay display = *displayIt;

  const std::vector<std::uint32_t> registered = registry_.currentWindowIDs();
  Exclusions exclusions = resolveExclusions(desktop, *content, config.excludedWindowIDs, registered,
                                            window ? std::optional(window->windowID) : std::nullopt);
  if (exclusions.resolved.error) {
    return done(platformFailure(kRecorderDesktopDomain, exclusions.resolved.error->description()));
  }

  StreamFilter filter;
  filter.displayId = display.displayID;
  if (window) {
    filter.windowId = window->windowID;
  } else {
    filter.excludedWindowIds = std::move(exclusions.filterIds);
  }

  const std::vector<RecordingScreen> screens = desktop.screens();
  const RecordingScreen* screen = screenForDisplay(screens, display.displayID);
  const int rate = effectiveFrameRate(int(std::clamp<std::int64_t>(config.frameRate, 0, 1000)),
                                     screen ? screen->maximumFramesPerSecond : std::nullopt);
  videoFrameDuration_ = MediaTime::make(1, rate);

  StreamConfiguration stream;
  SizeD points{display.frame.width, display.frame.height};
  const std::optional<RecordingRect> area = config.captureRect();
  if (window) {
    points = {window->frame.width, window->frame.height};
  } else if (area) {
    points = {area->width, area->height};
  }
  const VideoSize size = videoPixelSize(points, screen ? std::optional(screen->backingScaleFactor) : std::nullopt);
  videoWidth_ = size.width;
  videoHeight_ = size.height;
  if (!window && area) {
    const RectD displayFrame = screen ? displayRect(*screen, screens) : display.frame;
    auto source = recordingSourceRect(*area, displayFrame);
    if (!source) return done(RecorderError::configuration(source.error()));
    stream.sourceRect = *source;
  }

  stream.width = int(videoWidth_);
  stream.height = int(videoHeight_);
  stream.minimumFrameInterval = videoFrameDuration_;
  stream.showsCursor = false;
  stream.queueDepth = 8;
  stream.capturesAudio = true;
  stream.sampleRate = 48000;
  stream.channelCount = 2;
  stream.scalesToFit = window.has_value();
  // Display and area frames come as the movie's own 4:2:0 (a third of BGRA's
  // memory, no second conversion); a window's are re-centred in BGRA first.
  stream.pixelFormat = window ? media::PixelBuffer::Format::bgra : media::PixelBuffer::Format::yuv420;

  if (auto failure = prepareVideoWriter(config.outputPath, stream.width, stream.height, rate, stream.pixelFormat)) {
    return done(failure);
  }

  const std::uint64_t streamID = nextStreamID_++;
  auto link = std::make_unique<StreamLink>(*this, streamID);
  std::unique_ptr<ScreenStream> created = services_.streams->make(filter, stream, *link, videoQueue_);
  if (!created) return done(platformFailure(screenStreamErrorDomain, "The screen capture stream could not be created"));

  systemAudioActive_ = config.includeAudio;
  systemAudioEverActive_ = config.includeAudio;
  systemAudioOutputPath_ = folderPath("system.m4a");
  if (auto failure = replaceLater(*systemAudioOutputPath_)) return done(failure);
  auto systemAudio = makeAudioWriter(*systemAudioOutputPath_);
  if (!systemAudio) return done(systemAudio.error());
  systemAudioAssetWriter_ = systemAudio->writer;
  systemAudioInput_ = systemAudio->audio;
  if (!systemAudioAssetWriter_->startWriting()) {
    return done(RecorderError::capture("Failed to start system audio writer: " + writerErrorText(*systemAudioAssetWriter_)));
  }

  micEnabled_ = config.micEnabled;
  if (micEnabled_) {
    const std::string micPath = folderPath("mic.m4a");
    micAudioOutputPath_ = micPath;
    if (auto failure = replaceLater(micPath)) return done(failure);
    auto mic = makeAudioWriter(micPath);
    if (!mic) return done(mic.error());
    micAudioAssetWriter_ = mic->writer;
    micAudioInput_ = mic->audio;
    if (!micAudioAssetWriter_->startWriting()) {
      return done(RecorderError::capture("Failed to start mic audio writer: " + writerErrorText(*micAudioAssetWriter_)));
    }
    if (auto failure = setupMicrophoneCapture(config.micDeviceId, config.micDeviceName)) return done(failure);
    micQueue_.sync([this] { micPendingStartTime_ = MediaTime::zero(); });
  }

  if (!assetWriter_->startWriting()) {
    return done(RecorderError::capture("Failed to start asset writer: " + writerErrorText(*assetWriter_)));
  }
  watchVideoWriter();

  cameraEnabled_ = config.cameraEnabled;
  if (cameraEnabled_) {
    if (cameraStopper_->busy()) return done(RecorderError::capture(CameraStopper::kBusyMessage));
    if (auto failure = replaceLater(folderPath("camera.mov"))) return done(failure);
    if (auto failure = replaceLater(folderPath("camera.json"))) return done(failure);
    services_.camera->configure(config.cameraDeviceId, config.cameraDeviceName, 30, folderPath("camera.mov"));
    if (auto failure = services_.camera->start(false)) return done(failure);
    cameraRangeOpenStart_ = 0.0;
  }

  keyboardEnabled_ = config.keyboardEnabled;
  if (auto failure = replaceLater(folderPath("cursor.json"))) return done(failure);
  if (keyboardEnabled_) {
    if (auto failure = replaceLater(folderPath("keys.json"))) return done(failure);
  }
  if (window) {
    services_.cursor->start(window->frame, config.outputPath, window->windowID);
  } else if (area) {
    services_.cursor->start(*area, config.outputPath, std::nullopt);
  } else if (const RecordingScreen* cursorScreen = screen ? screen : (screens.empty() ? nullptr : &screens.front())) {
    services_.cursor->start(displayRect(*cursorScreen, screens), config.outputPath, std::nullopt);
  }

  if (keyboardEnabled_) services_.keyboard->start(config.outputPath);

  streamLink_ = std::move(link);
  stream_ = std::move(created);
  streamClock_ = stream_->synchronizationClock();
  streamFailures_.activate(streamID);

  if (!window) {
    registry_.setFilterUpdater(
        registered, [this, weak = std::weak_ptr<int>(alive_), displayID = display.displayID,
                     requested = config.excludedWindowIDs](std::vector<std::uint32_t> ids,
                                                           RecordingCaptureWindowRegistry::FailableContinuation cont) {
          if (!weak.lock()) return cont(std::string("The screen recorder is gone"));
          updateCaptureFilter(displayID, requested, std::move(ids), std::move(cont));
        });
  }

  videoQueue_.sync([this] {
    sessionStarted_ = false;
    firstFrameTime_.reset();
    lastFrameTime_ = MediaTime::zero();
    pauseStartTime_.reset();
    totalPauseDuration_ = MediaTime::zero();
    recordingDuration_ = 0;
    micSampleCount_ = 0;
    videoFrameCount_ = 0;
    lastVideoTime_ = MediaTime::zero();
    lastVideoFrame_.reset();
    pendingVideoFrame_.reset();
    firstMicTime_.reset();
  });

  startScreenStream(
      [this](Done operationDone) {
        stream_->startCapture([this, operationDone](std::optional<StreamError> error) {
          postToMain([this, operationDone, error] {
            if (error) return operationDone(streamErrorFailure(*error));
            registry_.finishCaptureStart();
            registry_.updateFilterIfNeeded([operationDone](RecordingCaptureWindowRegistry::Failure failure) {
              if (failure) return operationDone(platformFailure(kRecorderDesktopDomain, *failure));
              operationDone(std::nullopt);
            });
          });
        });
      },
      std::move(done));
}

std::optional<RecorderFailure> ScreenCaptureRecorder::replaceLater(const std::string& path) {
  if (auto problem = replacedFiles_.setAside(path)) return platformFailure(kRecorderFileDomain, *problem);
  return std::nullopt;
}

std::optional<RecorderFailure> ScreenCaptureRecorder::prepareVideoWriter(const std::string& path, int width,
                                                                         int height, int frameRate,
                                                                         media::PixelBuffer::Format frames) {
  if (auto failure = replaceLater(path)) return failure;
  media::MovieWriterSettings settings;
  settings.path = path;
  settings.width = width;
  settings.height = height;
  settings.frameRate = frameRate;
  settings.frames = frames;
  settings.bitRate = videoBitRate(width, height, frameRate);
  auto handle = services_.writers->movie(settings);
  if (!handle) return platformFailure(kRecorderWriterDomain, handle.error());
  if (!handle->writer || !handle->video) {
    return RecorderError::configuration("Cannot configure video input for recording");
  }
  assetWriter_ = handle->writer;
  videoInput_ = handle->video;
  return std::nullopt;
}

std::expected<media::AudioWriterHandle, RecorderFailure> ScreenCaptureRecorder::makeAudioWriter(
    const std::string& path) {
  media::AudioWriterSettings settings;
  settings.path = path;
  settings.sampleRate = 48000;
  settings.channels = 2;
  settings.bitRate = 320000;
  auto handle = services_.writers->audio(settings);
  if (!handle) return std::unexpected(platformFailure(kRecorderWriterDomain, handle.error()));
  return *handle;
}

void ScreenCaptureRecorder::updateCaptureFilter(std::uint32_t displayID, std::vector<std::int64_t> requested,
                                                std::vector<std::uint32_t> excluding,
                                                std::function<void(std::optional<std::string>)> done) {
  auto content = services_.desktop->shareableContent(false);
  if (!content) return done(content.error());
  const bool hasDisplay = std::any_of(content->displays.begin(), content->displays.end(),
                                      [&](const ShareableDisplay& d) { return d.displayID == displayID; });
  if (!hasDisplay) return done(RecordingCaptureFilterError::unavailableDisplay(displayID).description());
  Exclusions exclusions = resolveExclusions(*services_.desktop, *content, requested, excluding, std::nullopt);
  if (exclusions.resolved.error) return done(exclusions.resolved.error->description());
  StreamFilter filter;
  filter.displayId = displayID;
  filter.excludedWindowIds = std::move(exclusions.filterIds);
  if (!stream_) return done(std::string("The screen capture stream is not running"));
  stream_->updateContentFilter(filter, [this, done = std::move(done)](std::optional<StreamError> error) {
    postToMain([done, error] { done(error ? std::optional(error->message) : std::nullopt); });
  });
}

void ScreenCaptureRecorder::startScreenStream(std::function<void(Done)> operation, Done done) {
  const std::uint64_t generation = ++startupGeneration_;
  auto signal = std::make_shared<StartupSignal>();
  signal->deliver = [this, generation](StartupOutcome outcome) {
    postToMain([this, generation, outcome = std::move(outcome)] { decideFirstFrame(generation, outcome); });
  };
  startupOutcome_.reset();
  videoQueue_.sync([&] {
    startupFrame_ = signal;
    acceptingStartupFrames_ = true;
  });

  auto cleanup = [this, done = std::move(done)](std::optional<Failure> failure) {
    videoQueue_.sync([this] {
      if (startupFrame_) startupFrame_->close();
      startupFrame_.reset();
      acceptingStartupFrames_ = false;
    });
    done(std::move(failure));
  };

  operation([this, generation, cleanup = std::move(cleanup)](std::optional<Failure> failure) mutable {
    if (generation != startupGeneration_) return;
    if (failure) {
      ++startupGeneration_;
      return cleanup(std::move(failure));
    }
    firstFrameWaiter_ = [this, cleanup = std::move(cleanup)](StartupOutcome outcome) mutable {
      if (outcome.frame) {
        videoQueue_.sync([this] { state_ = RecorderState::recording; });
        return cleanup(std::nullopt);
      }
      cleanup(outcome.failure ? std::move(outcome.failure) : std::optional(platformFailure(screenStreamErrorDomain, "The start was cancelled")));
    };
    if (startupOutcome_) {
      auto outcome = std::move(*startupOutcome_);
      startupOutcome_.reset();
      return resolveFirstFrame(std::move(outcome));
    }
    firstFrameTimer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(services_.firstFrameTimeout));
  });
}

void ScreenCaptureRecorder::decideFirstFrame(std::uint64_t generation, StartupOutcome outcome) {
  if (generation != startupGeneration_) return;
  if (!firstFrameWaiter_) {
    if (!startupOutcome_) startupOutcome_ = std::move(outcome);
    return;
  }
  resolveFirstFrame(std::move(outcome));
}

void ScreenCaptureRecorder::firstFrameTimedOut() {
  if (!firstFrameWaiter_) return;
  resolveFirstFrame({false, RecorderError::capture("Timed out waiting for the first screen frame")});
}

void ScreenCaptureRecorder::resolveFirstFrame(StartupOutcome outcome) {
  firstFrameTimer_.stop();
  ++startupGeneration_;
  auto waiter = std::exchange(firstFrameWaiter_, nullptr);
  if (waiter) waiter(std::move(outcome));
}

void ScreenCaptureRecorder::rollbackFailedStart(std::function<void()> done) {
  state_ = RecorderState::idle;
  registry_.finishCaptureStart();
  stopStream([this, done = std::move(done)] {
    registry_.setFilterUpdater();
    stopMicrophoneCapture();
    // A camera still finishing an earlier recording was not touched by this start.
    if (!cameraStopper_->busy()) services_.camera->abort();
    // The side files of a start that failed are of no use; older ones come back below.
    for (const auto& path : {services_.cursor->stop(), services_.keyboard->stop()}) {
      if (path) ::unlink(path->c_str());
    }
    waitForPendingSamples();
    if (auto queue = systemAudioQueue()) queue->cancel();
    if (auto queue = micQueueForWriting()) queue->cancel();
    // A writer that failed is cancelled too: its file is of no use, and it is in
    // the way of the file it replaced.
    for (const auto& writer : {assetWriter_, systemAudioAssetWriter_, micAudioAssetWriter_}) {
      if (writer && (writer->status() == media::MediaWriter::Status::writing ||
                     writer->status() == media::MediaWriter::Status::failed)) {
        writer->cancelWriting();
      }
    }
    resetRecordingState();
    // The writers removed only their own files (one never started goes with it
    // above): what this start replaced comes back.
    replacedFiles_.restore();
    done();
  });
}

void ScreenCaptureRecorder::stopStream(std::function<void()> done) {
  if (!stream_) return done();
  stream_->stopCapture([this, done = std::move(done)](std::optional<StreamError>) {
    postToMain([this, done] {
      retireStream();
      done();
    });
  });
}

void ScreenCaptureRecorder::retireStream() {
  // Nothing on the queues may still read the stream's clock when it goes.
  streamClock_ = nullptr;
  videoQueue_.sync([] {});
  micQueue_.sync([] {});
  stream_.reset();
  streamLink_.reset();
}

}  // namespace marvokel::daemon
