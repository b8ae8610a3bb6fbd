#include "daemon/capture/FreezeScreenModule.h"

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "common/log/Log.h"
#include "common/protocol/ErrorCodes.h"
#include "daemon/capture/SystemCaptureSource.h"
#include "daemon/core/RequestParams.h"
#include "daemon/platform/ToolkitSync.h"
#include "platform/WindowStacking.h"

namespace marvokel::daemon {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

std::string freezeTimingLine(double capture, double total, std::size_t displays) {
  return fmt::format("[freeze-timing] capture={}s present={}s total={}s displays={}\n", capture, total - capture, total,
                     displays);
}

FreezeScreenModule::FreezeScreenModule(LineWriter& out, std::shared_ptr<CaptureSource> source,
                                       FrozenFrameStore& frozen, ScreenshotWindowRegistry& registry)
    : ContractModule(out), source_(std::move(source)), frozen_(frozen), registry_(registry) {}

FreezeScreenModule::FreezeScreenModule(LineWriter& out)
    : FreezeScreenModule(out, std::make_shared<SystemCaptureSource>()) {}

FreezeScreenModule::~FreezeScreenModule() {
  stopKeyMonitor();
  pool_.waitForDone();
}

void FreezeScreenModule::handleMethod(Method method, const std::optional<protocol::Params>& params,
                                      const std::string& requestId) {
  switch (method) {
    case Method::freeze: {
      RequestParams in(params);
      const bool watch = in.flag("watchSpaceKey").value_or(false);
      if (!in.ok()) return respondError(requestId, protocol::error_code::kInvalidParams, *in.error());
      handleFreeze(watch, requestId);
      return;
    }
    case Method::release:
      handleRelease(requestId);
      return;
    case Method::prewarm:
      handlePrewarm(requestId);
      return;
  }
}

void FreezeScreenModule::handleFreeze(bool watchSpaceKey, const std::string& requestId) {
  QMetaObject::invokeMethod(
      &queueContext_,
      [this, watchSpaceKey, requestId] {
        createOverlays();
        if (watchSpaceKey) startKeyMonitor();
        respond(requestId, json::Json{{"frozen", !overlayWindows_.empty()}});
      },
      Qt::QueuedConnection);
}

void FreezeScreenModule::handleRelease(const std::string& requestId) {
  QMetaObject::invokeMethod(
      &queueContext_,
      [this, requestId] {
        stopKeyMonitor();
        removeOverlays();
        respond(requestId, json::Json{{"frozen", false}});
      },
      Qt::QueuedConnection);
}

void FreezeScreenModule::handlePrewarm(const std::string& requestId) {
  QMetaObject::invokeMethod(&queueContext_, [this] { prepareCovers(); }, Qt::QueuedConnection);
  const auto displays = source_->displays();
  const QRectF frame = displays.empty() ? QRectF() : displays.front().bounds;
  const auto leaveOut = registry_.windowIds();
  pool_.start([this, frame, leaveOut, requestId] {
    bool prewarmed = false;
    if (!frame.isEmpty()) {
      // Window contents start being kept now, so the first capture that leaves windows out finds them.
      source_->canExcludeWindows();
      prewarmed = source_->captureScreen(frame, leaveOut).has_value();
    }
    respond(requestId, json::Json{{"prewarmed", prewarmed}});
  });
}

void FreezeScreenModule::createOverlays() {
  removeOverlays();
  const auto t0 = std::chrono::steady_clock::now();
  const auto displays = source_->displays();
  // The daemon's own windows are left out explicitly; the app's marked windows are left out by every grab.
  const auto leaveOut = registry_.windowIds();
  std::vector<std::optional<QImage>> images(displays.size());
  if (displays.size() == 1) {
    images[0] = source_->captureScreen(displays[0].bounds, leaveOut);
  } else {
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < displays.size(); ++i) {
      workers.emplace_back([&, i] { images[i] = source_->captureScreen(displays[i].bounds, leaveOut); });
    }
  }
  const double capture = secondsSince(t0);

  for (std::size_t i = 0; i < displays.size(); ++i) {
    if (!images[i] || images[i]->isNull()) continue;
    const QRectF& rect = displays[i].bounds;
    frozen_.store({*images[i], rect, images[i]->width() / rect.width()});
    std::unique_ptr<FreezeCoverWindow> window;
    if (spareCovers_.empty()) {
      window = std::make_unique<FreezeCoverWindow>();
    } else {
      window = std::move(spareCovers_.back());
      spareCovers_.pop_back();
    }
    window->setPicture(rect.toAlignedRect(), *images[i]);
    window->show();
    native::syncToolkitWindows();
    platform::stackBelowCaptureExcluded(static_cast<std::uint32_t>(window->winId()));
    overlayWindows_.push_back(std::move(window));
  }

  if (qEnvironmentVariableIsSet("MARVOKEL_CAPTURE_TIMING")) {
    std::string line = freezeTimingLine(capture, secondsSince(t0), overlayWindows_.size());
    line.pop_back();  // the log ends the line itself
    log::write(log::Level::info, line);
  }
}

void FreezeScreenModule::removeOverlays() {
  for (auto& window : overlayWindows_) {
    window->removeNow();
    spareCovers_.push_back(std::move(window));
  }
  overlayWindows_.clear();
  frozen_.clear();
}

void FreezeScreenModule::releaseIdleMemory() {
  // A cover that has been shown holds a surface of its display's size; a
  // fresh one has only its native window, as the prewarm made it.
  if (spareCovers_.empty()) return;
  spareCovers_.clear();
  prepareCovers();
}

void FreezeScreenModule::prepareCovers() {
  const std::size_t displays = source_->displays().size();
  while (overlayWindows_.size() + spareCovers_.size() < displays) {
    auto window = std::make_unique<FreezeCoverWindow>();
    window->winId();  // the native window exists from here on
    spareCovers_.push_back(std::move(window));
  }
}

void FreezeScreenModule::startKeyMonitor() {
  stopKeyMonitor();
  const std::uint64_t generation = ++keyWatchGeneration_;
  keyWatch_ = native::SpaceKeyWatch::start([this, generation] {
    QMetaObject::invokeMethod(
        &queueContext_,
        [this, generation] {
          if (generation != keyWatchGeneration_ || !keyWatch_) return;
          stopKeyMonitor();
          removeOverlays();
        },
        Qt::QueuedConnection);
  });
}

void FreezeScreenModule::stopKeyMonitor() {
  // Joins the watch's thread; a press it queued meanwhile finds a newer generation or no watch.
  keyWatch_.reset();
}

}  // namespace marvokel::daemon
