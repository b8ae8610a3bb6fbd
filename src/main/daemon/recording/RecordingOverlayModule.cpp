#include "daemon/recording/RecordingOverlayModule.h"

#include <cmath>
#include <limits>

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>

#include "common/protocol/ErrorCodes.h"
#include "daemon/core/LifetimeGuard.h"
#include "daemon/core/RequestParams.h"
#include "daemon/panels/ThemeColor.h"
#include "daemon/platform/Compositor.h"
#include "platform/Displays.h"

namespace marvokel::daemon {

const QColor RecordingOverlayModule::highlightFallback = QColor::fromRgbF(0.533f, 0.573f, 0.937f, 1.0f);

RecordingOverlayWindow::RecordingOverlayWindow(const QRect& frame)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput |
                           Qt::NoDropShadowWindowHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(frame);
  setWindowOpacity(0);
  unblended_ = !backends::compositorRunning();
}

void RecordingOverlayWindow::cutToPainted(std::function<QRegion(const QSize&)> painted) {
  painted_ = std::move(painted);
  applyCut();
}

void RecordingOverlayWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyCut();
}

void RecordingOverlayWindow::applyCut() {
  if (!painted_) return;
  const QRegion painted = painted_(size());
  // An empty mask would mean no mask: a window that paints nothing keeps a
  // shape outside itself and so shows nothing.
  setMask(painted.isEmpty() ? QRegion(-1, -1, 1, 1) : painted);
}

void RecordingOverlayWindow::setContentView(QWidget* view) {
  delete content_;
  content_ = view;
  content_->setGeometry(rect());
  content_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRegion RecordingOverlayView::painted(const QSize& size) const {
  const QRegion all(QRect(QPoint(0, 0), size));
  if (unblended) {
    if (dimsEntireScreen || recordingRect.width() <= 0 || recordingRect.height() <= 0) return {};
    const QRect outer = recordingRect.adjusted(-kFrameWidth, -kFrameWidth, kFrameWidth, kFrameWidth);
    return QRegion(outer).subtracted(QRegion(recordingRect)).intersected(all);
  }
  return dimsEntireScreen ? all : all.subtracted(QRegion(recordingRect));
}

void RecordingOverlayView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor dim(0, 0, 0, 128);
  if (unblended) {
    for (const QRect& band : painted(size())) painter.fillRect(band, QColor(0, 0, 0));
    return;
  }
  if (dimsEntireScreen) {
    painter.fillRect(rect(), dim);
    return;
  }
  if (recordingRect.width() <= 0 || recordingRect.height() <= 0) return;
  // Everything around the rectangle, which stays clear.
  const QRegion around = QRegion(rect()).subtracted(QRegion(recordingRect));
  for (const QRect& band : around) painter.fillRect(band, dim);
}

void RecordingHighlightView::paintEvent(QPaintEvent*) {
  const QRectF line = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (line.width() <= 0 || line.height() <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(line, radius, radius);
  painter.setPen(QPen(color, thickness));
  painter.drawPath(path);
}

std::expected<OverlayArea, std::string> overlayArea(const std::optional<protocol::Params>& params) {
  static constexpr char kMessage[] = "show requires x, y, width, height";
  RequestParams in(params);
  constexpr auto kInt32Min = std::numeric_limits<std::int32_t>::min();
  constexpr auto kInt32Max = std::numeric_limits<std::int32_t>::max();
  // A fraction is cut off.
  const RequestParams::Integers coordinate{kInt32Min, kInt32Max, true};
  const RequestParams::Integers extent{1, kInt32Max, true};
  const auto x = in.integer("x", coordinate, {.required = true, .message = kMessage});
  const auto y = in.integer("y", coordinate, {.required = true, .message = kMessage});
  const auto width = in.integer("width", extent, {.required = true, .message = kMessage});
  const auto height = in.integer("height", extent, {.required = true, .message = kMessage});
  if (!in.ok()) return std::unexpected(*in.error());
  return OverlayArea{*x, *y, *width, *height};
}

std::expected<HighlightRequest, std::string> highlightRequest(const std::optional<protocol::Params>& params) {
  RequestParams in(params);
  const auto id = in.integer("windowId", {1, std::numeric_limits<std::uint32_t>::max()},
                             RequestParams::fixed("showWindow requires windowId", true));
  const auto text = in.text("color");
  const auto color = text ? themeColor(*text) : std::nullopt;
  if (text && !color) in.refuseValue("color", kThemeColorForm);
  if (!in.ok()) return std::unexpected(*in.error());
  return HighlightRequest{static_cast<std::uint32_t>(*id), color.value_or(RecordingOverlayModule::highlightFallback)};
}

RecordingOverlayModule::RecordingOverlayModule(LineWriter& out, RecordingCaptureWindowRegistry& registry)
    : ContractModule(out), registry_(registry) {
  highlightTimer_.setInterval(kHighlightInterval);
  QObject::connect(&highlightTimer_, &QTimer::timeout, &queueContext_, [this] { followHighlight(); });
}

RecordingOverlayModule::~RecordingOverlayModule() { removeOverlayWindows(); }

void RecordingOverlayModule::handleMethod(Method method, const std::optional<protocol::Params>& params,
                                          const std::string& requestId) {
  switch (method) {
    case Method::show: {
      const auto area = overlayArea(params);
      if (!area) {
        respondError(requestId, protocol::error_code::kInvalidParams, area.error());
        return;
      }
      QMetaObject::invokeMethod(
          &queueContext_,
          [this, area = *area, requestId] { showOverlay(area, [this, requestId](Result r) { answer(requestId, r); }); },
          Qt::QueuedConnection);
      return;
    }
    case Method::showWindow: {
      const auto highlight = highlightRequest(params);
      if (!highlight) {
        respondError(requestId, protocol::error_code::kInvalidParams, highlight.error());
        return;
      }
      QMetaObject::invokeMethod(
          &queueContext_,
          [this, highlight = *highlight, requestId] {
            showWindowHighlight(highlight.windowId, highlight.color,
                                [this, requestId](Result r) { answer(requestId, r); });
          },
          Qt::QueuedConnection);
      return;
    }
    case Method::hide:
      QMetaObject::invokeMethod(
          &queueContext_,
          [this, requestId] { hideOverlay([this, requestId] { respond(requestId, json::Json{{"visible", false}}); }); },
          Qt::QueuedConnection);
      return;
  }
}

void RecordingOverlayModule::answer(const std::string& requestId, const Result& result) {
  if (result) {
    respond(requestId, json::Json{{"visible", *result}});
  } else {
    respondError(requestId, protocol::error_code::kCaptureError, result.error());
  }
}

void RecordingOverlayModule::emitTargetClosed(std::uint32_t windowId) {
  emit("target-closed", json::Json{{"windowId", windowId}});
}

void RecordingOverlayModule::refreshThen(std::function<void()> then) {
  registry_.updateFilterIfNeeded(guarded(alive_, [then = std::move(then)](RecordingCaptureWindowRegistry::Failure) {
    then();
  }));
}

void RecordingOverlayModule::removeOverlayWindows() {
  for (auto& window : windows_) window->setWindowOpacity(0);
  if (highlightWindow_) highlightWindow_->setWindowOpacity(0);
  for (auto& window : windows_) {
    window->hide();
    registry_.unregisterWindow(*window);
  }
  windows_.clear();
  highlightTimer_.stop();
  if (highlightWindow_) {
    highlightWindow_->hide();
    registry_.unregisterWindow(*highlightWindow_);
    highlightWindow_.reset();
  }
  highlightTarget_.reset();
}

void RecordingOverlayModule::hideOverlay(const std::function<void()>& answered) {
  presentationGeneration_.cancel();
  removeOverlayWindows();
  answered();
  refreshThen([] {});
}

void RecordingOverlayModule::showOverlay(OverlayArea area, Done done) {
  const std::uint64_t generation = presentationGeneration_.begin();
  removeOverlayWindows();
  registry_.waitForCaptureStartIfNeeded(guarded(alive_, [this, generation, area, done = std::move(done)]() mutable {
    buildOverlay(generation, area, std::move(done));
  }));
}

void RecordingOverlayModule::buildOverlay(std::uint64_t generation, OverlayArea area, Done done) {
  if (!presentationGeneration_.isCurrent(generation)) return done(false);
  std::vector<std::shared_ptr<RecordingOverlayWindow>> mine;
  const auto unwind = [this, &mine] {
    for (auto& window : mine) {
      window->hide();
      registry_.unregisterWindow(*window);
    }
  };
  for (const marvokel::platform::Display& display : marvokel::platform::listDisplays()) {
    const QRect frame(display.frame.x, display.frame.y, display.frame.width, display.frame.height);
    auto window = std::make_shared<RecordingOverlayWindow>(frame);
    auto* view = new RecordingOverlayView(window.get());
    // Wide values cannot meet a display; they only need to stay clear of int overflow.
    const auto clampInt = [](std::int64_t v) {
      return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 29), 1 << 29));
    };
    const QRect rect(clampInt(area.x), clampInt(area.y), clampInt(area.width), clampInt(area.height));
    if (frame.intersects(rect)) {
      view->recordingRect = rect.translated(-frame.topLeft());
    } else {
      view->dimsEntireScreen = true;
    }
    view->unblended = window->unblended();
    window->setContentView(view);
    window->cutToPainted([view = QPointer<RecordingOverlayView>(view)](const QSize& size) {
      return view ? view->painted(size) : QRegion();
    });
    mine.push_back(window);
    window->winId();
    // Marked before it is mapped, so no grab of ours ever sees it.
    if (!registry_.registerWindow(*window)) {
      unwind();
      return done(std::unexpected(RecordingCaptureFilterError::unavailableWindowNumber().description()));
    }
    window->show();
  }
  windows_ = mine;
  registry_.waitForWindowPresentation(guarded(alive_, [this, generation, mine, done = std::move(done)](
                                                          RecordingCaptureWindowRegistry::Failure failure) mutable {
    const bool same = windows_ == mine;
    const bool current = presentationGeneration_.isCurrent(generation);
    if (failure) {
      if (!(current && same)) return done(false);
      removeOverlayWindows();
      refreshThen([done, failure] { done(std::unexpected(*failure)); });
      return;
    }
    if (current && same) {
      for (auto& window : mine) {
        window->setWindowOpacity(1);
        window->raise();
      }
      return done(true);
    }
    if (same) return done(false);
    for (auto& window : mine) {
      window->hide();
      registry_.unregisterWindow(*window);
    }
    refreshThen([done] { done(false); });
  }));
}

void RecordingOverlayModule::showWindowHighlight(std::uint32_t windowId, QColor color, Done done) {
  const std::uint64_t generation = presentationGeneration_.begin();
  removeOverlayWindows();
  registry_.waitForCaptureStartIfNeeded(
      guarded(alive_, [this, generation, windowId, color, done = std::move(done)]() mutable {
        buildHighlight(generation, windowId, color, std::move(done));
      }));
}

void RecordingOverlayModule::buildHighlight(std::uint64_t generation, std::uint32_t windowId, QColor color,
                                            Done done) {
  if (!presentationGeneration_.isCurrent(generation)) return done(false);
  const auto target = RecordingWindowTarget::make(windowId);
  if (!target) return done(false);
  const auto observation = target->observe();
  if (std::holds_alternative<RecordingWindowTarget::Absent>(observation)) {
    emitTargetClosed(windowId);
    return done(false);
  }
  const auto* visible = std::get_if<RecordingWindowTarget::Visible>(&observation);
  if (!visible) return done(false);

  // Placed at the target right away: an X window cannot be empty.
  const marvokel::platform::Rect& b = visible->bounds;
  auto window = std::make_shared<RecordingOverlayWindow>(QRect(b.x - 2, b.y - 2, b.width + 4, b.height + 4));
  auto* outline = new RecordingHighlightView(color, window.get());
  window->setContentView(outline);
  // The outline's ring, with a pixel to spare for its antialiased edge.
  const int ring = int(std::ceil(outline->thickness)) + 1;
  window->cutToPainted([ring](const QSize& size) {
    const QRect all(QPoint(0, 0), size);
    return QRegion(all).subtracted(QRegion(all.adjusted(ring, ring, -ring, -ring)));
  });
  highlightWindow_ = window;
  highlightTarget_ = target;
  window->winId();
  if (!registry_.registerWindow(*window)) {
    highlightWindow_.reset();
    highlightTarget_.reset();
    return done(std::unexpected(RecordingCaptureFilterError::unavailableWindowNumber().description()));
  }
  window->show();
  registry_.waitForWindowPresentation(guarded(alive_, [this, generation, window, done = std::move(done)](
                                                          RecordingCaptureWindowRegistry::Failure failure) mutable {
    const bool same = highlightWindow_ == window;
    const bool current = presentationGeneration_.isCurrent(generation);
    if (failure) {
      if (!(current && same)) return done(false);
      registry_.unregisterWindow(*window);
      highlightWindow_.reset();
      highlightTarget_.reset();
      window->hide();
      refreshThen([done, failure] { done(std::unexpected(*failure)); });
      return;
    }
    if (current && same) {
      followHighlight();
      if (highlightTarget_) {
        highlightTimer_.start();
        return done(true);
      }
      removeOverlayWindows();
      refreshThen([done] { done(false); });
      return;
    }
    if (same) return done(false);
    window->hide();
    registry_.unregisterWindow(*window);
    refreshThen([done] { done(false); });
  }));
}

void RecordingOverlayModule::followHighlight() {
  if (!highlightWindow_ || !highlightTarget_) return;
  const auto observation = highlightTarget_->observe();
  if (std::holds_alternative<RecordingWindowTarget::Absent>(observation)) {
    highlightTimer_.stop();
    const std::uint32_t id = highlightTarget_->id();
    highlightTarget_.reset();
    emitTargetClosed(id);
  }
  const auto* visible = std::get_if<RecordingWindowTarget::Visible>(&observation);
  if (!visible) {
    if (highlightWindow_->windowOpacity() != 0) highlightWindow_->setWindowOpacity(0);
    return;
  }
  const marvokel::platform::Rect& b = visible->bounds;
  const QRect frame(b.x - 2, b.y - 2, b.width + 4, b.height + 4);
  if (frame != highlightWindow_->geometry()) {
    highlightWindow_->setGeometry(frame);
    highlightWindow_->contentView()->setGeometry(0, 0, frame.width(), frame.height());
    highlightWindow_->contentView()->update();
  }
  if (highlightWindow_->windowOpacity() != 1 || !highlightWindow_->isVisible()) {
    highlightWindow_->setWindowOpacity(1);
    highlightWindow_->show();
    highlightWindow_->raise();
  }
}

}  // namespace marvokel::daemon
