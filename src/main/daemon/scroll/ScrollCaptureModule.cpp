#include "daemon/scroll/ScrollCaptureModule.h"

#include <cmath>

#include <QCoreApplication>

#include "common/protocol/ErrorCodes.h"
#include "daemon/capture/SystemCaptureSource.h"
#include "daemon/scroll/ScrollCaptureParams.h"

namespace marvokel::daemon {

namespace {

// Whole numbers, halves away from zero.
long long roundedToInt(double value) { return std::llround(value); }

}  // namespace

ScrollCaptureServices ScrollCaptureServices::system() {
  ScrollCaptureServices services;
  services.source = std::make_shared<SystemCaptureSource>();
  services.screenshots = &captureWindowRegistry();
  services.windows = &RecordingCaptureWindowRegistry::shared();
  services.input = makeSystemScrollInput();
  services.hotKeys = makeSystemScrollHotKeys();
  return services;
}

ScrollCaptureModule::ScrollCaptureModule(LineWriter& out, ScrollCaptureServices services)
    : ContractModule(out), services_(std::move(services)), controls_(*services_.hotKeys, *services_.windows) {
  const auto displays = services_.source->displays();
  if (!displays.empty()) displayId_ = displays.front().id;
  QObject::connect(&autoScrollTimer_, &QTimer::timeout, &queueContext_, [this] { performAutoScrollStep(); });
  QObject::connect(&cursorMonitorTimer_, &QTimer::timeout, &queueContext_, [this] { checkCursorPosition(); });
  cursorMonitorTimer_.setInterval(services_.timing.cursorInterval);
}

ScrollCaptureModule::ScrollCaptureModule(LineWriter& out) : ScrollCaptureModule(out, ScrollCaptureServices::system()) {}

ScrollCaptureModule::~ScrollCaptureModule() {
  alive_.reset();  // work queued from other threads is dropped from here on
  autoScrollTimer_.stop();
  cursorMonitorTimer_.stop();
  ++captureGeneration_;
  if (previewSession_) previewSession_->cancelAndDrain();
  if (finishingJob_) finishingJob_->requestCancellation();
  // A capture job may be waiting for the main thread (its registry bracket):
  // serve it until every job has ended.
  while (!tasks_.idle()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

ScrollCaptureModule::State ScrollCaptureModule::state() const {
  if (finishingJob_) return State::finishing;
  if (!isCapturing_) return State::idle;
  return finishRequested_ ? State::doneRequested : State::capturing;
}

void ScrollCaptureModule::post(std::function<void()> work, std::chrono::milliseconds delay) {
  QTimer::singleShot(delay, &queueContext_, std::move(work));
}

std::function<void(std::function<void()>)> ScrollCaptureModule::mainThreadPoster() {
  return [alive = std::weak_ptr<bool>(alive_)](std::function<void()> work) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, work = std::move(work)] {
          if (alive.lock()) work();
        },
        Qt::QueuedConnection);
  };
}

void ScrollCaptureModule::handleMethod(Method method, const std::optional<protocol::Params>& params,
                                       const std::string& requestId) {
  switch (method) {
    case Method::start:
      handleStart(params, requestId);
      return;
    case Method::startAutoScroll:
      handleStartAutoScroll(params, requestId);
      return;
    case Method::stopAutoScroll:
      stopAutoScroll();
      respond(requestId, json::Json{{"autoScrolling", false}});
      return;
    case Method::finish:
      handleFinish(params, requestId);
      return;
    case Method::cancel:
      handleCancel(requestId);
      return;
  }
}

std::optional<CaptureDisplay> ScrollCaptureModule::screenForDisplayId(std::uint32_t id) const {
  for (const CaptureDisplay& display : services_.source->displays()) {
    if (display.id == id) return display;
  }
  return std::nullopt;
}

std::optional<CaptureDisplay> ScrollCaptureModule::screenForTopLeftOrigin(QPoint origin) const {
  for (const CaptureDisplay& display : services_.source->displays()) {
    if (roundedToInt(display.bounds.x()) == origin.x() && roundedToInt(display.bounds.y()) == origin.y()) {
      return display;
    }
  }
  return std::nullopt;
}

void ScrollCaptureModule::handleStart(const std::optional<protocol::Params>& params, const std::string& requestId) {
  auto request = parseScrollStart(params);
  if (!request) {
    respondError(requestId, protocol::error_code::kInvalidParams, request.error());
    return;
  }
  if (isCapturing_ || finishingJob_) {
    respondError(requestId, protocol::error_code::kAlreadyCapturing, "A scroll capture is already active");
    return;
  }
  std::optional<CaptureDisplay> screen;
  std::uint32_t displayId = 0;
  if (request->displayId) {
    screen = screenForDisplayId(*request->displayId);
    if (!screen) {
      respondError(requestId, protocol::error_code::kDisplayUnavailable, "The selected display is no longer available");
      return;
    }
    displayId = *request->displayId;
  } else if (request->displayOrigin) {
    screen = screenForTopLeftOrigin(*request->displayOrigin);
    if (!screen) {
      respondError(requestId, protocol::error_code::kDisplayUnavailable, "The selected display is no longer available");
      return;
    }
    displayId = screen->id;
  } else {
    const auto displays = services_.source->displays();
    displayId = displays.empty() ? 0 : displays.front().id;
    screen = screenForDisplayId(displayId);
  }

  finishCancelRequestIds_.clear();
  finishRequested_ = false;
  cancelBeforeFinish_ = false;
  cancelEventEmitted_ = false;
  if (previewSession_) previewSession_->cancelAndDrain();
  previewSession_ = ScrollPreviewSession::create();
  publishedPreviewFrameCount_ = 0;
  displayId_ = displayId;
  targetScreen_ = screen;

  if (request->autoScrollSpeed) autoScrollSpeed_ = *scrollSpeedFromText(*request->autoScrollSpeed);
  if (request->maxHeight) maxHeight_ = *request->maxHeight;

  captureArea_ = QRectF(request->x, request->y, request->width, request->height);
  capturedFrames_.clear();
  isCapturing_ = true;
  duplicateFrameCount_ = 0;

  const std::weak_ptr<ScrollPreviewSession> session = previewSession_;
  post([this, session, request = *request, requestId] {
    if (previewSession_ != session.lock() || !previewSession_ || !isCapturing_ || finishRequested_) {
      respondError(requestId, protocol::error_code::kNotCapturing, "Scroll capture was cancelled");
      return;
    }
    if (request.nativeControls) {
      ScrollCaptureControls::Actions actions{
          .toggleAutoScroll = [this] { toggleAutoScrollFromUI(); },
          .done = [this] { doneFromUI(); },
          .cancel = [this] { cancelFromUI(); },
          .hotKey =
              [this](ScrollHotKeys::Key key) {
                if (key == ScrollHotKeys::Key::enter) doneFromUI();
                if (key == ScrollHotKeys::Key::escape) cancelFromUI();
              },
      };
      std::optional<QRectF> screenFrame;
      if (targetScreen_) {
        screenFrame = targetScreen_->bounds;
      } else if (const auto displays = services_.source->displays(); !displays.empty()) {
        screenFrame = displays.front().bounds;
      }
      if (!controls_.showCaptureUI(captureArea_, screenFrame, std::move(actions))) {
        cleanup();
        respondError(requestId, protocol::error_code::kUiError, "Failed to register scroll capture shortcuts");
        return;
      }
    } else if (request.boundaryOnly) {
      controls_.hideCaptureUI();
      controls_.showBoundaryFrame(captureArea_);
    }
    respond(requestId, json::Json{{"started", true}});
    emit("started", json::Json{{"x", request.x},
                               {"y", request.y},
                               {"width", request.width},
                               {"height", request.height},
                               {"displayId", displayId_}});
  });
}

void ScrollCaptureModule::handleStartAutoScroll(const std::optional<protocol::Params>& params,
                                                const std::string& requestId) {
  if (!isCapturing_) {
    respondError(requestId, protocol::error_code::kNotCapturing, "Not in capture mode");
    return;
  }
  const auto speed = parseAutoScrollSpeed(params);
  if (!speed) {
    respondError(requestId, protocol::error_code::kInvalidParams, speed.error());
    return;
  }
  // The speed counts even when the exclusions below are refused.
  if (*speed) autoScrollSpeed_ = **speed;
  auto excluded = parseExcludedWindowIds(params);
  if (!excluded) {
    respondError(requestId, protocol::error_code::kInvalidParams, excluded.error());
    return;
  }
  const std::uint64_t generation = captureGeneration_;
  post([this, generation, ids = std::move(*excluded), requestId] {
    if (generation != captureGeneration_ || !isCapturing_ || finishRequested_) {
      respondError(requestId, protocol::error_code::kNotCapturing, "Not in capture mode");
      return;
    }
    if (isAutoScrolling_) {
      respond(requestId, json::Json{{"autoScrolling", true}});
      return;
    }
    // The daemon's own windows are always left out of our grabs; the set adds the app's.
    excludedWindowIDs_ = ids;
    const bool running = startAutoScroll();
    respond(requestId, json::Json{{"autoScrolling", running}});
  });
}

void ScrollCaptureModule::handleCancel(const std::string& requestId) {
  switch (state()) {
    case State::finishing:
      if (!cancelFinishing()) {
        // Completed, not yet cleared: the finish's own outcome decides.
        respond(requestId, json::Json{{"cancelled", finishingJob_->isCancellationRequested()}});
        return;
      }
      finishCancelRequestIds_.push_back(requestId);  // answered when the finish completes
      return;
    case State::doneRequested:
      cancelBeforeFinishStarts();
      finishCancelRequestIds_.push_back(requestId);
      return;
    case State::capturing:
      stopAutoScroll();
      emitCancelledOnce();
      cleanup();
      respond(requestId, json::Json{{"cancelled", true}});
      return;
    case State::idle:
      respond(requestId, json::Json{{"cancelled", false}});
      return;
  }
}

void ScrollCaptureModule::requestDone() {
  if (state() != State::capturing) return;
  stopAutoScroll();
  finishRequested_ = true;
  controls_.updateFinishingControls(false);
  emit("done");
}

void ScrollCaptureModule::doneFromUI() { requestDone(); }

bool ScrollCaptureModule::cancelFinishing() {
  {
    std::lock_guard lock(finishingJob_->mutex);
    if (finishingJob_->completed) return false;
    finishingJob_->cancellationRequested = true;
  }
  if (previewSession_) previewSession_->cancel();
  emitCancelledOnce();
  controls_.updateFinishingControls(true);
  return true;
}

void ScrollCaptureModule::cancelBeforeFinishStarts() {
  cancelBeforeFinish_ = true;
  if (previewSession_) previewSession_->cancel();
  emitCancelledOnce();
  controls_.updateFinishingControls(true);
}

void ScrollCaptureModule::cancelFromUI() {
  switch (state()) {
    case State::finishing:
      cancelFinishing();
      return;
    case State::doneRequested:
      cancelBeforeFinishStarts();
      return;
    case State::capturing:
      cleanup();
      emitCancelledOnce();
      return;
    case State::idle:
      return;
  }
}

void ScrollCaptureModule::toggleAutoScrollFromUI() {
  if (state() != State::capturing) return;
  if (isAutoScrolling_) {
    stopAutoScroll();
  } else {
    startAutoScroll();
  }
}

void ScrollCaptureModule::emitAutoScrollChanged(bool scrolling) {
  emit("auto-scroll", json::Json{{"scrolling", scrolling}});
}

void ScrollCaptureModule::emitScrollEnded(const char* reason, std::optional<int> estimatedHeight) {
  json::Json data{{"reason", reason}, {"frameCount", static_cast<int>(capturedFrames_.size())}};
  if (estimatedHeight) data["estimatedHeight"] = *estimatedHeight;
  emit("scroll-ended", std::move(data));
}

void ScrollCaptureModule::emitFrameCaptured(const ScrollPreviewSession::Snapshot& snapshot) {
  emit("frame", json::Json{{"frameCount", snapshot.frameCount},
                           {"estimatedHeight", snapshot.estimatedHeight},
                           {"preview", snapshot.encodedImage},
                           {"previewWidth", snapshot.width},
                           {"previewHeight", snapshot.height}});
}

void ScrollCaptureModule::emitCancelledOnce() {
  if (cancelEventEmitted_) return;
  cancelEventEmitted_ = true;
  emit("cancelled");
}

void ScrollCaptureModule::cleanup() {
  stopAutoScroll();
  cursorMonitorTimer_.stop();
  controls_.hideCaptureUI();
  // Drained, so the session's threads end with this reference, not later.
  if (previewSession_) previewSession_->cancelAndDrain();
  previewSession_.reset();
  publishedPreviewFrameCount_ = 0;
  capturedFrames_.clear();
  isCapturing_ = false;
  duplicateFrameCount_ = 0;
  unmovedFrameDropped_ = 0;
  unmovedFrameRun_ = 0;
  wheelClicksPerFrame_ = 1;
  rowsPerClick_ = 0;
  clicksSinceFrame_ = 0;
  alignedRowsAtFrame_ = 0;
  currentScrollStep_ = 0;
  scrollStepPoints_ = 0;
  scrollStepsPerFrame_ = 0;
  targetScreen_.reset();
  finishRequested_ = false;
  cancelBeforeFinish_ = false;
  cancelEventEmitted_ = false;
  noOverlapReported_ = false;
  excludedWindowIDs_.reset();
}

}  // namespace marvokel::daemon
