#include "daemon/camera/CameraPreviewModule.h"

#include <algorithm>
#include <climits>
#include <expected>
#include <limits>

#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>
#include <QGuiApplication>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

#include "common/protocol/ErrorCodes.h"
#include "daemon/core/LifetimeGuard.h"
#include "daemon/core/RequestParams.h"
#include "daemon/panels/DisplayCoordinates.h"
#include "daemon/platform/Compositor.h"
#include "daemon/recording/CameraSystem.h"
#include "platform/Displays.h"

namespace marvokel::daemon {
namespace {

const char* const kSharingTypeProperty = "marvokelSharingType";
constexpr int kSharingNone = 0;
constexpr int kSharingReadOnly = 1;

struct ShowParams {
  std::optional<std::string> deviceId;
  std::optional<std::string> deviceName;
  std::optional<std::string> resolution;
  std::optional<bool> flipped;
  std::optional<std::int64_t> x;
  std::optional<std::int64_t> y;
};

// The six keys of "show" and "update", or the INVALID_PARAMS message.
std::expected<ShowParams, std::string> readShowParams(const std::optional<protocol::Params>& params) {
  RequestParams in(params);
  // Top-left panel coordinates; a fraction is cut off.
  const RequestParams::Integers coordinate{std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max(), true};
  ShowParams read;
  read.deviceId = in.text("deviceId");
  read.deviceName = in.text("deviceName");
  read.resolution = in.text("resolution", {.nonEmpty = true});
  read.flipped = in.flag("flipped");
  read.x = in.integer("x", coordinate);
  read.y = in.integer("y", coordinate);
  if (!in.ok()) return std::unexpected(*in.error());
  return read;
}

json::Json positionJson(PanelPosition position) { return json::Json{{"x", position.x}, {"y", position.y}}; }

int clampToInt(double value) {
  return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Watches the panel's moves for the module.
class MoveFilter final : public QObject {
 public:
  MoveFilter(QObject* parent, std::function<void()> moved) : QObject(parent), moved_(std::move(moved)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move) moved_();
    return false;
  }

 private:
  std::function<void()> moved_;
};

}  // namespace

CameraPreviewModule::CameraPreviewModule(LineWriter& out, std::shared_ptr<CameraSystem> cameras,
                                         RecordingCaptureWindowRegistry& registry)
    : ContractModule(out), registry_(registry), cameras_(cameras ? std::move(cameras) : systemCameras()) {}

CameraPreviewModule::~CameraPreviewModule() {
  stopMoveTracking();
  if (contentView_ != nullptr) contentView_->stopCamera();
  if (panel_) {
    panel_->hide();
    registry_.unregisterWindow(*panel_);
  }
}

int CameraPreviewModule::sharingType(const QWidget& panel) { return panel.property(kSharingTypeProperty).toInt(); }

void CameraPreviewModule::handleMethod(Method method, const std::optional<protocol::Params>& params,
                                       const std::string& requestId) {
  switch (method) {
    case Method::show:
      return handleShow(params, requestId);
    case Method::hide:
      return handleHide(requestId);
    case Method::update:
      return handleUpdate(params, requestId);
    case Method::setContentProtection:
      return handleSetContentProtection(params, requestId);
  }
}

void CameraPreviewModule::handleShow(const std::optional<protocol::Params>& params, const std::string& requestId) {
  const auto parsed = readShowParams(params);
  if (!parsed) return respondError(requestId, protocol::error_code::kInvalidParams, parsed.error());
  const ShowParams& read = *parsed;
  QMetaObject::invokeMethod(
      &queueContext_,
      [this, read, requestId] {
        source_ = CameraPreviewSource{read.deviceId, read.deviceName, read.resolution.value_or("720p")};
        flipped_ = read.flipped.value_or(false);
        showPanel(read.x, read.y, [this, requestId](ShowResult result) {
          if (!result) return respondError(requestId, protocol::error_code::kCaptureError, result.error());
          json::Json reply{{"visible", *result}};
          if (*result && panel_) reply["position"] = positionJson(position(*panel_));
          respond(requestId, reply);
        });
      },
      Qt::QueuedConnection);
}

void CameraPreviewModule::handleHide(const std::string& requestId) {
  QMetaObject::invokeMethod(
      &queueContext_,
      [this, requestId] {
        hidePanel();
        respond(requestId, json::Json{{"visible", false}});
        refreshFilterThen([] {});
      },
      Qt::QueuedConnection);
}

void CameraPreviewModule::handleUpdate(const std::optional<protocol::Params>& params, const std::string& requestId) {
  const auto parsed = readShowParams(params);
  if (!parsed) return respondError(requestId, protocol::error_code::kInvalidParams, parsed.error());
  const ShowParams& read = *parsed;
  const RequestParams in(params);
  const bool hasDeviceId = in.present("deviceId");
  const bool hasDeviceName = in.present("deviceName");
  const bool hasResolution = in.present("resolution");
  QMetaObject::invokeMethod(
      &queueContext_,
      [this, read, hasDeviceId, hasDeviceName, hasResolution, requestId] {
        // A key that is present but not a string (null) returns to the default camera.
        if (hasDeviceId) source_.deviceId = read.deviceId;
        if (hasDeviceName) source_.deviceName = read.deviceName;
        if (read.resolution) source_.resolution = *read.resolution;
        if (read.flipped) {
          flipped_ = *read.flipped;
          applyMirroring();
        }
        json::Json reply{{"updated", true}};
        if (read.x && read.y && panel_) {
          const double primary = DisplayCoordinates::primaryHeight();
          const QSizeF size = panel_->size();
          const QPointF requested(double(*read.x), DisplayCoordinates::cocoaY(double(*read.y), size.height(), primary));
          movePanel(*panel_, fittedPanelOrigin(requested, size));
          reply["position"] = positionJson(position(*panel_));
        }
        if (panel_ && panel_->windowOpacity() == 1.0 && (hasDeviceId || hasDeviceName || hasResolution) &&
            contentView_ != nullptr) {
          contentView_->updateCamera(source_);
        }
        respond(requestId, reply);
      },
      Qt::QueuedConnection);
}

void CameraPreviewModule::handleSetContentProtection(const std::optional<protocol::Params>& params,
                                                     const std::string& requestId) {
  RequestParams in(params);
  const auto enabled = in.flag("enabled", RequestParams::fixed("enabled is required", true));
  if (!in.ok()) return respondError(requestId, protocol::error_code::kInvalidParams, *in.error());
  QMetaObject::invokeMethod(
      &queueContext_,
      [this, enabled = *enabled, requestId] {
        isContentProtected_ = enabled;
        if (panel_) panel_->setProperty(kSharingTypeProperty, enabled ? kSharingNone : kSharingReadOnly);
        respond(requestId, json::Json{{"protected", enabled}});
      },
      Qt::QueuedConnection);
}

void CameraPreviewModule::refreshFilterThen(std::function<void()> then) {
  registry_.updateFilterIfNeeded(
      guarded(alive_, [then = std::move(then)](RecordingCaptureWindowRegistry::Failure) { then(); }));
}

void CameraPreviewModule::applyMirroring() {
  if (contentView_ == nullptr) return;
  contentView_->isMirrored = flipped_;
  if (auto* layer = contentView_->previewLayer()) layer->setMirrored(flipped_);
}

void CameraPreviewModule::showPanel(std::optional<std::int64_t> x, std::optional<std::int64_t> y,
                                    std::function<void(ShowResult)> done) {
  const std::uint64_t generation = presentationGeneration_.begin();
  registry_.waitForCaptureStartIfNeeded(guarded(alive_, [this, generation, x, y, done = std::move(done)]() mutable {
    if (!presentationGeneration_.isCurrent(generation)) return done(false);
    std::optional<QPointF> requested;
    if (x && y) {
      const double height = panel_ ? panel_->height() : kPanelSize;
      requested = QPointF(double(*x), DisplayCoordinates::cocoaY(double(*y), height, DisplayCoordinates::primaryHeight()));
    }
    if (panel_) return reshow(generation, requested, std::move(done));
    presentNew(generation, requested, std::move(done));
  }));
}

void CameraPreviewModule::tearDown(const std::shared_ptr<FloatingPanel>& panel, CameraPreviewContentView* view) {
  panel->hide();
  registry_.unregisterWindow(*panel);
  if (view != nullptr) view->stopCamera();
  if (panel_ == panel) {
    panel_.reset();
    contentView_ = nullptr;
  }
}

void CameraPreviewModule::reshow(std::uint64_t generation, std::optional<QPointF> requested,
                                 std::function<void(ShowResult)> done) {
  const std::shared_ptr<FloatingPanel> panel = panel_;
  const bool hidden = panel->windowOpacity() == 0.0;
  auto proceed = [this, generation, requested, panel, hidden, done](RecordingCaptureWindowRegistry::Failure failure) {
    if (failure) {
      if (presentationGeneration_.isCurrent(generation) && panel_ == panel) {
        stopMoveTracking();
        tearDown(panel, contentView_);
        refreshFilterThen([done, failure] { done(std::unexpected(*failure)); });
        return;
      }
      return done(false);
    }
    if (!presentationGeneration_.isCurrent(generation) || panel_ != panel) return done(false);
    if (requested) movePanel(*panel, fittedPanelOrigin(requested, panel->size()));
    if (hidden) finishPresenting(*panel);
    setupMoveTracking(*panel);
    if (contentView_ != nullptr) {
      applyMirroring();
      if (!contentView_->source || *contentView_->source != source_) contentView_->updateCamera(source_);
    }
    panel->show();
    panel->raise();
    done(true);
  };
  if (hidden) {
    registry_.waitForWindowPresentation(guarded(alive_, std::move(proceed)));
  } else {
    proceed(std::nullopt);
  }
}

void CameraPreviewModule::presentNew(std::uint64_t generation, std::optional<QPointF> requested,
                                     std::function<void(ShowResult)> done) {
  const QSizeF size(kPanelSize, kPanelSize);
  const QPointF origin = fittedPanelOrigin(requested, size);
  const double primary = DisplayCoordinates::primaryHeight();
  const QRect frame(clampToInt(origin.x()), clampToInt(DisplayCoordinates::topLeftY(origin.y(), kPanelSize, primary)),
                    kPanelSize, kPanelSize);

  FloatingPanelConfig config;
  config.cornerRadius = CameraPreviewContentView::kCornerRadius;
  config.hasShadow = false;  // the view draws its own
  config.canBecomeKey = false;
  config.escapeToClose = false;
  auto panel = std::make_shared<FloatingPanel>(frame, config);
  panel->setProperty(kSharingTypeProperty, isContentProtected_ ? kSharingNone : kSharingReadOnly);
  auto* view = new CameraPreviewContentView(QRect(0, 0, kPanelSize, kPanelSize), flipped_, kPadding, cameras_);
  panel->setThemedContentView(view);
  // Without a compositor the clear margin would show black: cut the window to the bubble.
  if (!backends::compositorRunning()) {
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(kPadding, kPadding, kPanelSize - 2 * kPadding, kPanelSize - 2 * kPadding),
                          CameraPreviewContentView::kCornerRadius, CameraPreviewContentView::kCornerRadius);
    panel->setMask(QRegion(bubble.toFillPolygon().toPolygon()));
  }
  panel->setWindowOpacity(0);
  if (QWindow* handle = panel->windowHandle()) handle->setFlag(Qt::WindowTransparentForInput, true);
  panel_ = panel;
  contentView_ = view;
  panel->show();
  panel->raise();

  if (!registry_.registerWindow(*panel)) {
    panel->hide();
    view->stopCamera();
    panel_.reset();
    contentView_ = nullptr;
    return done(std::unexpected(RecordingCaptureFilterError::unavailableWindowNumber().description()));
  }

  registry_.waitForWindowPresentation(guarded(
      alive_,
      [this, generation, panel, view, frame, done = std::move(done)](RecordingCaptureWindowRegistry::Failure failure) {
        if (failure) {
          if (presentationGeneration_.isCurrent(generation) && panel_ == panel) {
            tearDown(panel, view);
            refreshFilterThen([done, failure] { done(std::unexpected(*failure)); });
            return;
          }
          return done(false);
        }
        if (presentationGeneration_.isCurrent(generation) && panel_ == panel) {
          waitUntilPlaced(panel, frame.topLeft(), [this, generation, panel, view, done] {
            if (!presentationGeneration_.isCurrent(generation) || panel_ != panel) return done(false);
            finishPresenting(*panel);
            setupMoveTracking(*panel);
            view->updateCamera(source_);
            done(true);
          });
          return;
        }
        if (panel_ != panel) {
          // A hide came in meanwhile.
          panel->hide();
          registry_.unregisterWindow(*panel);
          view->stopCamera();
          refreshFilterThen([done] { done(false); });
          return;
        }
        // A newer show owns the panel now.
        done(false);
      }));
}

void CameraPreviewModule::waitUntilPlaced(const std::shared_ptr<FloatingPanel>& panel, QPoint target,
                                          std::function<void()> next) {
  // A window manager maps a new window first and places it a moment later:
  // before the map the frame is only the one asked for, and after it the
  // window may sit where the manager parked it (0,0) until placed. So the
  // panel is placed once it is mapped where asked, or, when the manager put
  // it elsewhere, once it has stayed there a while. The whole wait is bounded.
  struct Wait {
    QDeadlineTimer whole{kPresentationWait};
    QDeadlineTimer settled{kPlacementWait};
    std::optional<QPoint> seen;
  };
  auto wait = std::make_shared<Wait>();
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [this, panel, target, next = std::move(next), wait, weakPoll = std::weak_ptr(poll)] {
    const QWindow* handle = panel->windowHandle();
    const bool mapped = handle != nullptr && handle->isExposed();
    const QPoint at = panel->pos();
    if (panel_ != panel || (mapped && at == target) || wait->whole.hasExpired()) return next();
    if (!mapped || wait->seen != at) {
      wait->seen = mapped ? std::optional(at) : std::nullopt;
      wait->settled.setRemainingTime(kPlacementWait);
    } else if (wait->settled.hasExpired()) {
      return next();
    }
    // The running timer holds the poll; the next one takes it over.
    QTimer::singleShot(kPlacementPoll, &queueContext_, [again = weakPoll.lock()] { (*again)(); });
  };
  QTimer::singleShot(0, &queueContext_, [poll] { (*poll)(); });
}

void CameraPreviewModule::finishPresenting(FloatingPanel& panel) {
  const double primary = DisplayCoordinates::primaryHeight();
  const QRectF frame = cocoaFrame(panel, primary);
  const QPointF fitted = fittedPanelOrigin(frame.topLeft(), frame.size());
  if (fitted != frame.topLeft()) movePanel(panel, fitted);
  panel.setWindowOpacity(1);
  if (QWindow* handle = panel.windowHandle()) handle->setFlag(Qt::WindowTransparentForInput, false);
  reportPosition(panel);
}

void CameraPreviewModule::hidePanel() {
  presentationGeneration_.cancel();
  stopMoveTracking();
  const std::shared_ptr<FloatingPanel> panel = std::move(panel_);
  panel_.reset();
  CameraPreviewContentView* const view = std::exchange(contentView_, nullptr);
  if (panel) panel->setWindowOpacity(0);
  if (view != nullptr) view->stopCamera();
  if (panel) {
    panel->hide();
    registry_.unregisterWindow(*panel);
  }
}

void CameraPreviewModule::movePanel(QWidget& panel, QPointF cocoaOrigin) {
  const double primary = DisplayCoordinates::primaryHeight();
  // X11 places windows in the wire's top-left space.
  panel.move(clampToInt(cocoaOrigin.x()),
             clampToInt(DisplayCoordinates::topLeftY(cocoaOrigin.y(), panel.height(), primary)));
}

QRectF CameraPreviewModule::cocoaFrame(const QWidget& panel, double primaryHeight) const {
  const QRect g = panel.geometry();
  return QRectF(g.x(), DisplayCoordinates::cocoaY(g.y(), g.height(), primaryHeight), g.width(), g.height());
}

std::vector<PanelDisplay> CameraPreviewModule::displays(double primaryHeight) const {
  std::vector<PanelDisplay> list;
  const auto toCocoa = [primaryHeight](const marvokel::platform::Rect& r) {
    return QRectF(r.x, DisplayCoordinates::cocoaY(r.y, r.height, primaryHeight), r.width, r.height);
  };
  for (const auto& display : marvokel::platform::listDisplays()) {
    list.push_back({toCocoa(display.frame), toCocoa(display.workArea)});
  }
  return list;
}

QPointF CameraPreviewModule::fittedPanelOrigin(std::optional<QPointF> requestedOrigin, QSizeF size) const {
  const double primary = DisplayCoordinates::primaryHeight();
  const std::vector<PanelDisplay> list = displays(primary);
  std::optional<QRectF> fallback;
  if (panel_) {
    // The display holding most of the panel.
    const QRectF frame = cocoaFrame(*panel_, primary);
    double best = 0;
    for (const auto& display : list) {
      const QRectF overlap = frame.intersected(display.frame);
      const double area = overlap.isEmpty() ? 0 : overlap.width() * overlap.height();
      if (area > best) {
        best = area;
        fallback = display.visibleFrame;
      }
    }
  }
  // The main display is listed first.
  if (!fallback && !list.empty()) fallback = list.front().visibleFrame;
  return daemon::fittedPanelOrigin(requestedOrigin, size, list, fallback);
}

PanelPosition CameraPreviewModule::position(const QWidget& panel) const {
  const double primary = DisplayCoordinates::primaryHeight();
  return panelPosition(cocoaFrame(panel, primary), primary);
}

void CameraPreviewModule::reportPosition(const QWidget& panel) { emit("position-changed", positionJson(position(panel))); }

void CameraPreviewModule::setupMoveTracking(QWidget& panel) {
  if (moveObserver_) return;
  moveObserver_ = std::make_unique<QObject>();
  QObject* observer = moveObserver_.get();
  const std::weak_ptr<FloatingPanel> weakPanel = panel_;
  const auto stillCurrent = [this, weakPanel] {
    const auto p = weakPanel.lock();
    return p && p == panel_ ? p : nullptr;
  };
  auto* filter = new MoveFilter(observer, [this, observer, stillCurrent] {
    QMetaObject::invokeMethod(
        observer,
        [this, stillCurrent] {
          if (const auto p = stillCurrent()) reportPosition(*p);
        },
        Qt::QueuedConnection);
  });
  panel.installEventFilter(filter);

  const auto refit = [this, observer, stillCurrent] {
    QMetaObject::invokeMethod(
        observer,
        [this, stillCurrent] {
          const auto p = stillCurrent();
          if (!p) return;
          const QRectF frame = cocoaFrame(*p, DisplayCoordinates::primaryHeight());
          const QPointF fitted = fittedPanelOrigin(frame.topLeft(), frame.size());
          if (fitted != frame.topLeft()) movePanel(*p, fitted);
        },
        Qt::QueuedConnection);
  };
  const auto watchScreen = [observer, refit](QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, observer, refit);
    QObject::connect(screen, &QScreen::availableGeometryChanged, observer, refit);
  };
  for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
  QObject::connect(qGuiApp, &QGuiApplication::screenAdded, observer, [watchScreen, refit](QScreen* screen) {
    watchScreen(screen);
    refit();
  });
  QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, observer, refit);
  QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, observer, refit);
}

void CameraPreviewModule::stopMoveTracking() {
  // Deleting the observer removes its filter from the panel and drops its connections.
  moveObserver_.reset();
}

}  // namespace marvokel::daemon
