#pragma once

#include <array>
#include <functional>

#include <QColor>
#include <QWidget>

#include "daemon/panels/ThemeManager.h"

namespace marvokel::daemon {

// The background gradient's colours from top to bottom (at 0, 0.5 and 1):
// darker all over while the button is pressed with the pointer on it. Pure.
std::array<QColor, 3> timerGradientColors(const QColor& accent, bool pressedAndHovered);

// The countdown button: a timer symbol and the seconds left, "Cancel" while
// the pointer is over it. A click released on it runs `onCancel`. Main thread.
class TimerButton final : public QWidget, public ThemedView {
 public:
  static constexpr int kWidth = 140;
  static constexpr int kHeight = 52;
  static constexpr double kCornerRadius = 10;

  TimerButton(int seconds, const QColor& accentColor, const QColor& foregroundColor);

  int remainingSeconds() const { return remainingSeconds_; }
  // Refreshes the label; a change while shown is announced to assistive tools.
  void setRemainingSeconds(int seconds);
  const std::function<void()>& onCancel() const { return onCancel_; }
  void setOnCancel(std::function<void()> onCancel) { onCancel_ = std::move(onCancel); }

  void setTheme(const QColor& accentColor, const QColor& foregroundColor);
  // Not pressed; hovered when the pointer is on the button now.
  void resetInteraction();
  void applyTheme() override;

  bool isHovered() const { return isHovered_; }
  bool isPressed() const { return isPressed_; }
  const QColor& accentColor() const { return accentColor_; }
  const QColor& foregroundColor() const { return foregroundColor_; }
  // What the label shows: the seconds, or "Cancel" while hovered.
  QString labelText() const;
  // "<n> second(s) remaining".
  QString accessibilityValue() const;
  // Runs `onCancel`; true when there was one.
  bool accessibilityPerformPress();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void setHovered(bool hovered);

  int remainingSeconds_;
  std::function<void()> onCancel_;
  bool isHovered_ = false;
  bool isPressed_ = false;
  QColor accentColor_;
  QColor foregroundColor_;
};

}  // namespace marvokel::daemon
