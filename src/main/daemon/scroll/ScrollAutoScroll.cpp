// Auto-scroll and the cursor watch of the scroll-capture module.

#include "daemon/scroll/ScrollCaptureModule.h"

namespace marvokel::daemon {

namespace {

QPoint centreOf(const QRectF& area) {
  const QPointF c = area.center();
  return {static_cast<int>(c.x()), static_cast<int>(c.y())};
}

bool areaContains(const QRectF& area, QPoint p) {
  return p.x() >= area.left() && p.x() < area.right() && p.y() >= area.top() && p.y() < area.bottom();
}

}  // namespace

bool ScrollCaptureModule::startAutoScroll() {
  if (isAutoScrolling_) return true;
  if (!services_.input->canPostEvents()) {
    emitScrollEnded("input-error");
    return false;
  }
  if (noOverlapReported_) {
    if (previewSession_) previewSession_->resumeAlignment();
    noOverlapReported_ = false;
  }
  isAutoScrolling_ = true;
  controls_.setAutoScrolling(true);
  currentScrollStep_ = 0;
  duplicateFrameCount_ = 0;
  unmovedFrameDropped_ = 0;
  unmovedFrameRun_ = 0;
  clicksSinceFrame_ = 0;
  alignedRowsAtFrame_ = 0;
  if (rowsPerClick_ > 0 && !capturedFrames_.empty()) {
    wheelClicksPerFrame_ = wheelClicksForRows(capturedFrames_.front().image.height(), rowsPerClick_);
  }

  const ScrollStepGeometry geometry = scrollStepGeometry(captureArea_.height(), autoScrollSpeed_);
  scrollStepPoints_ = geometry.stepPoints;
  scrollStepsPerFrame_ = geometry.stepsPerFrame;

  services_.input->warpPointer(centreOf(captureArea_));
  startCursorMonitor();
  emitAutoScrollChanged(true);

  captureCurrentFrame(false, [this](FrameCaptureResult result) {
    if (continueAfterCapture(result)) scheduleAutoScrollStep();
  });
  return isAutoScrolling_;
}

bool ScrollCaptureModule::continueAfterCapture(FrameCaptureResult result) {
  switch (result) {
    case FrameCaptureResult::captured:
      learnWheelStep();
      return true;
    case FrameCaptureResult::duplicate:
      stopAutoScroll();
      emitScrollEnded("duplicate");
      return false;
    case FrameCaptureResult::failed:
      stopAutoScroll();
      emitScrollEnded("capture-error");
      return false;
  }
  return false;
}

void ScrollCaptureModule::stopAutoScroll() {
  const bool wasRunning = isAutoScrolling_;
  ++captureGeneration_;
  isAutoScrolling_ = false;
  setCursorOutside(false);
  autoScrollTimer_.stop();
  controls_.setAutoScrolling(false);
  stopCursorMonitor();
  if (wasRunning) emitAutoScrollChanged(false);
}

void ScrollCaptureModule::scheduleAutoScrollStep() {
  // The speed is read now: a change applies from the next frame.
  autoScrollTimer_.setInterval(services_.timing.stepIntervals.of(autoScrollSpeed_));
  autoScrollTimer_.start();
}

void ScrollCaptureModule::performAutoScrollStep() {
  if (!isAutoScrolling_) return;
  const auto pointer = services_.input->pointerLocation();
  const bool outside = !pointer || !areaContains(captureArea_, *pointer);
  setCursorOutside(outside);
  if (outside) return;  // the timer keeps ticking: scrolling resumes when the pointer is back

  // The step's delta in points, as the whole frame's steps add up to the
  // frame's scroll; the desktop takes whole wheel clicks for it.
  const int step = currentScrollStep_ + 1;
  const int clicks = spreadWheelClicks(wheelClicksPerFrame_, scrollStepsPerFrame_, step);
  if (!services_.input->postWheelClicks(clicks, *pointer)) {
    stopAutoScroll();
    emitScrollEnded("input-error");
    return;
  }
  clicksSinceFrame_ += clicks;
  currentScrollStep_ = step;
  if (currentScrollStep_ < scrollStepsPerFrame_) return;

  currentScrollStep_ = 0;
  autoScrollTimer_.stop();
  const std::uint64_t generation = captureGeneration_;
  post(
      [this, generation] {
        if (generation == captureGeneration_ && isAutoScrolling_) captureAfterScroll(generation);
      },
      services_.timing.settleDelay);
}

void ScrollCaptureModule::captureAfterScroll(std::uint64_t) {
  captureCurrentFrame(true, [this](FrameCaptureResult result) {
    if (!continueAfterCapture(result)) return;
    const int estimate = calculateEstimatedHeight();
    if (estimate < maxHeight_) {
      scheduleAutoScrollStep();
      return;
    }
    stopAutoScroll();
    emitScrollEnded("max-height", estimate);
  });
}

void ScrollCaptureModule::startCursorMonitor() {
  cursorMonitorTimer_.stop();
  cursorMonitorTimer_.start();
}

void ScrollCaptureModule::stopCursorMonitor() { cursorMonitorTimer_.stop(); }

void ScrollCaptureModule::checkCursorPosition() {
  if (!isAutoScrolling_) return;
  const auto pointer = services_.input->pointerLocation();
  setCursorOutside(!pointer || !areaContains(captureArea_, *pointer));
}

void ScrollCaptureModule::setCursorOutside(bool outside) {
  if (outside == isCursorOutside_) return;
  isCursorOutside_ = outside;
  controls_.setBoundaryColour(outside ? ScrollCaptureControls::outsideColour : ScrollCaptureControls::insideColour);
  emit("cursor", json::Json{{"outside", outside}});
}

void ScrollCaptureModule::learnWheelStep() {
  const int count = static_cast<int>(capturedFrames_.size());
  if (!previewSession_ || count == 0) return;
  const auto rows = previewSession_->alignedRows(count);
  if (!rows) return;
  if (clicksSinceFrame_ > 0 && alignedRowsAtFrame_ > 0 && *rows > alignedRowsAtFrame_) {
    rowsPerClick_ = static_cast<double>(*rows - alignedRowsAtFrame_) / clicksSinceFrame_;
    wheelClicksPerFrame_ = wheelClicksForRows(capturedFrames_.front().image.height(), rowsPerClick_);
  }
  alignedRowsAtFrame_ = *rows;
  clicksSinceFrame_ = 0;
}

}  // namespace marvokel::daemon
