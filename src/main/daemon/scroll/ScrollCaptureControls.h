#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QPointer>
#include <QPushButton>
#include <QRectF>
#include <QWidget>

#include "daemon/panels/FloatingPanel.h"
#include "daemon/recording/RecordingCaptureWindowRegistry.h"
#include "daemon/scroll/ScrollCaptureDesktop.h"

namespace marvokel::daemon {

// One side of the frame drawn just outside a scroll-capture area: a plain
// coloured strip above everything that never takes clicks or focus.
class ScrollBoundaryWindow final : public QWidget {
 public:
  explicit ScrollBoundaryWindow(const QRect& frame);
  void setColour(const QColor& colour);
  QColor colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintNativeBackground();
  QColor colour_;
};

// The daemon's own scroll-capture interface: the boundary around the area
// and, with native controls, the Auto/Done/Cancel panel and the Escape and
// Return hot keys. Every window is left out of captures. Main thread only.
class ScrollCaptureControls {
 public:
  struct Actions {
    std::function<void()> toggleAutoScroll;
    std::function<void()> done;
    std::function<void()> cancel;
    std::function<void(ScrollHotKeys::Key)> hotKey;
  };

  static const QColor insideColour;   // system blue
  static const QColor outsideColour;  // orange: the pointer left the area during auto-scroll
  static constexpr int kBoundaryThickness = 2;
  static constexpr QSize kPanelSize{280, 52};
  static constexpr int kPanelGap = 12;

  ScrollCaptureControls(ScrollHotKeys& hotKeys, RecordingCaptureWindowRegistry& registry);
  ~ScrollCaptureControls();
  ScrollCaptureControls(const ScrollCaptureControls&) = delete;
  ScrollCaptureControls& operator=(const ScrollCaptureControls&) = delete;

  // Everything; false (nothing shown) when the hot keys cannot be taken.
  // `area` and `screen` in global top-left points; no screen: a zero frame.
  bool showCaptureUI(const QRectF& area, const std::optional<QRectF>& screen, Actions actions);
  // Only the boundary, replacing one shown before.
  void showBoundaryFrame(const QRectF& area);
  // Removes every window and lets go of the hot keys; safe when nothing is shown.
  void hideCaptureUI();

  void updateFinishingControls(bool cancelled);
  void setAutoScrolling(bool scrolling);
  void setBoundaryColour(const QColor& colour);

  // The panel's window number (when shown) and then the boundary's, in order.
  std::vector<std::int64_t> windowNumbers() const;

  // Where the panel goes: under the area, or over it when it would leave the
  // screen at the bottom; centred, not clamped sideways. Pure.
  static QRect panelFrame(const QRectF& area, const QRectF& screen);
  // The four sides (top, bottom, left, right) just outside `area`. Pure.
  static std::vector<QRect> boundaryFrames(const QRectF& area);

  const std::vector<std::unique_ptr<ScrollBoundaryWindow>>& boundaryWindows() const { return boundary_; }
  FloatingPanel* panel() const { return panel_.get(); }
  QPushButton* autoButton() const { return autoButton_; }
  QPushButton* doneButton() const { return doneButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }

 private:
  void removeWindow(QWidget& window);

  ScrollHotKeys& hotKeys_;
  RecordingCaptureWindowRegistry& registry_;
  std::vector<std::unique_ptr<ScrollBoundaryWindow>> boundary_;
  std::unique_ptr<FloatingPanel> panel_;
  QPointer<QPushButton> autoButton_;
  QPointer<QPushButton> doneButton_;
  QPointer<QPushButton> cancelButton_;
  bool hotKeysRegistered_ = false;
};

}  // namespace marvokel::daemon
