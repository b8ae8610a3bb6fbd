#pragma once

#include <concepts>
#include <functional>

#include <QPointF>
#include <QRect>
#include <QWidget>

#include "daemon/panels/ThemeManager.h"

namespace marvokel::daemon {

// Window levels in the order the Parts count them; only "above every
// standard window" versus "normal" has a counterpart on X11.
inline constexpr int kNormalWindowLevel = 0;
inline constexpr int kMaximumWindowLevel = 2147483631;

struct FloatingPanelConfig {
  double cornerRadius = 8;  // for the content to use; the panel does not round itself
  int level = kMaximumWindowLevel + 1;
  bool hasShadow = true;
  bool canBecomeKey = true;
  bool escapeToClose = true;
  std::function<void()> onEscape;
};

// A borderless panel floating above ordinary windows on every workspace,
// transparent, not activating the daemon when shown, and left out of our own
// screen captures. Created hidden: the caller sets its content and shows it.
// Main thread only.
class FloatingPanel : public QWidget, public ThemeObserver {
 public:
  // `contentRect` in the wire's top-left space.
  explicit FloatingPanel(const QRect& contentRect, FloatingPanelConfig config = {});
  ~FloatingPanel() override;

  const FloatingPanelConfig& config() const { return config_; }
  bool canBecomeKey() const { return config_.canBecomeKey; }
  bool canBecomeMain() const { return false; }

  // Puts the panel's top-left corner at (x, y) of the wire's space, keeping its size.
  void setPosition(int x, int y);
  // Where the panel's bottom-left corner is in the bottom-left space of a
  // primary display `primaryHeight` high.
  QPointF cocoaFrameOrigin(double primaryHeight) const;

  // Makes `view` the panel's content (the panel owns it) and applies the theme to it once.
  template <typename View>
    requires std::derived_from<View, QWidget> && std::derived_from<View, ThemedView>
  void setThemedContentView(View* view) {
    setContentView(view);
    view->applyTheme();
  }
  QWidget* contentView() const { return content_; }

  void themeDidChange() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setContentView(QWidget* view);

  FloatingPanelConfig config_;
  QWidget* content_ = nullptr;
};

}  // namespace marvokel::daemon
