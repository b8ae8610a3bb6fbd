#include "platform/ToolkitWindows.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/WindowStacking.h"
#include "platform/XConnection.h"

#include <xcb/shape.h>

namespace marvokel::platform {

void syncToolkit() {
  auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 != nullptr) roundTrip(x11->connection());
}

namespace {

void restack(QWidget* window) {
  if (!window->isVisible()) return;
  syncToolkit();
  restackByLevel(static_cast<std::uint32_t>(window->winId()));
}

class LevelKeeper : public QObject {
 public:
  explicit LevelKeeper(QWidget* window) : QObject(window), window_(window) {}

  // The window's own code restacked it (restackAtLevel). Done after it
  // mapped and before its first expose, that restack stands for the one the
  // expose would make: the first picture on screen waits for one less.
  void restacked() {
    if (phase_ == Phase::shown) phase_ = Phase::restackedBeforeExpose;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!window_ || watched != window_->windowHandle()) return false;
    switch (event->type()) {
      case QEvent::Show: phase_ = Phase::shown; break;
      case QEvent::Hide: phase_ = Phase::hidden; break;
      case QEvent::Expose:
        if (!window_->windowHandle()->isExposed()) break;
        if (std::exchange(phase_, Phase::exposed) != Phase::restackedBeforeExpose) restack(window_);
        break;
      default: break;
    }
    return false;
  }

 private:
  enum class Phase { hidden, shown, restackedBeforeExpose, exposed };
  QPointer<QWidget> window_;
  Phase phase_ = Phase::hidden;
};

// The painted pixels (alpha at least half): one rectangle per run of a row.
std::vector<QRect> paintedRows(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  std::vector<QRect> rows;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width();) {
      while (x < image.width() && qAlpha(line[x]) < 128) ++x;
      const int start = x;
      while (x < image.width() && qAlpha(line[x]) >= 128) ++x;
      if (x > start) rows.emplace_back(start, y, x - start, 1);
    }
  }
  return rows;
}

// Sets the window's bounding shape (X shape extension) to `rects`; none: unshaped.
void setBoundingShape(std::uint32_t window, const std::vector<QRect>& rects) {
  XConnection* x = XConnection::shared();
  if (x == nullptr) return;
  xcb_connection_t* c = x->raw();
  if (rects.empty()) {
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_NONE);
  } else {
    std::vector<xcb_rectangle_t> list;
    list.reserve(rects.size());
    for (const QRect& r : rects)
      list.push_back({static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                      static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height())});
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, window, 0, 0,
                         static_cast<std::uint32_t>(list.size()), list.data());
  }
  xcb_flush(c);
}

class ContentShaper : public QObject {
 public:
  explicit ContentShaper(QWidget* window) : QObject(window), window_(window) {
    timer_.setSingleShot(true);
    // Coalesces a burst of repaints into one reshape.
    timer_.setInterval(15);
    connect(&timer_, &QTimer::timeout, this, [this] { reshape(); });
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
        // Before the window maps: shown unshaped first, its unpainted
        // corners would show black until the reshape.
        reshape();
        schedule();
        break;
      case QEvent::Resize:
      case QEvent::UpdateRequest:
      case QEvent::LayoutRequest:
        schedule();
        break;
      default:
        break;
    }
    return false;
  }

  // A running timer is left to run: restarted on each repaint, a window
  // that repaints more often than the interval would never be reshaped.
  void schedule() {
    if (!timer_.isActive()) timer_.start();
  }

  void reshape() {
    if (!window_ || !window_->isVisible()) return;
    const auto window = static_cast<std::uint32_t>(window_->winId());
    if (compositorRunning()) {
      if (!shape_.empty()) setBoundingShape(window, {});
      shape_.clear();
      return;
    }
    // The grab is in device pixels, as the X window is.
    std::vector<QRect> rows = paintedRows(window_->grab().toImage());
    // An empty list would mean no shape at all.
    if (rows.empty()) rows.emplace_back(0, 0, 1, 1);
    if (rows == shape_) return;
    setBoundingShape(window, rows);
    shape_ = std::move(rows);
  }

 private:
  QPointer<QWidget> window_;
  QTimer timer_;
  std::vector<QRect> shape_;  // as last set; empty: whole
};

}  // namespace

void keepAtLevel(QWidget* window, std::uint32_t level) {
  if (window == nullptr) return;
  setWindowLevel(static_cast<std::uint32_t>(window->winId()), level);
  if (QWindow* handle = window->windowHandle()) handle->installEventFilter(new LevelKeeper(window));
}

void restackAtLevel(QWidget* window) {
  if (window == nullptr || !window->isVisible()) return;
  restack(window);
  for (QObject* child : window->children())
    if (auto* keeper = dynamic_cast<LevelKeeper*>(child)) keeper->restacked();
}

void shapeToContent(QWidget* window) {
  if (window == nullptr) return;
  window->installEventFilter(new ContentShaper(window));
}

}  // namespace marvokel::platform
