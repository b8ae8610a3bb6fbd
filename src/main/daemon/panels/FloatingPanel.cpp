#include "daemon/panels/FloatingPanel.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "daemon/panels/DisplayCoordinates.h"
#include "platform/CaptureExclusion.h"
#include "platform/ToolkitWindows.h"
#include "platform/WindowStacking.h"

namespace marvokel::daemon {

namespace {

Qt::WindowFlags panelFlags(const FloatingPanelConfig& config) {
  Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
  if (config.level > kNormalWindowLevel) flags |= Qt::WindowStaysOnTopHint;
  if (!config.hasShadow) flags |= Qt::NoDropShadowWindowHint;
  // A panel that may not become key never takes the keyboard focus.
  if (!config.canBecomeKey) flags |= Qt::WindowDoesNotAcceptFocus;
  return flags;
}

}  // namespace

FloatingPanel::FloatingPanel(const QRect& contentRect, FloatingPanelConfig config)
    : QWidget(nullptr, panelFlags(config)), config_(std::move(config)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setGeometry(contentRect);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  // The native window exists from here on, so it can carry its marks before it is first shown.
  const auto window = static_cast<std::uint32_t>(winId());
  platform::presetWindowStates(window, {platform::WindowState::sticky, platform::WindowState::skipTaskbar,
                                        platform::WindowState::skipPager});
  platform::excludeFromCapture(window);
  // Above the app's capture overlay, which the window manager would keep on top.
  platform::keepAtLevel(this, static_cast<std::uint32_t>(std::max(config_.level, 0)));
  // Rounded corners without a compositor: cut to what the content paints.
  platform::shapeToContent(this);
  ThemeManager::shared().addObserver(*this);
}

FloatingPanel::~FloatingPanel() {
  ThemeManager::shared().removeObserver(*this);
  platform::includeInCapture(static_cast<std::uint32_t>(winId()));
}

void FloatingPanel::setPosition(int x, int y) {
  const double h = height();
  const double primary = DisplayCoordinates::primaryHeight();
  const double bottomLeftY = DisplayCoordinates::cocoaY(y, h, primary);
  // X11 places windows in the wire's own space: translate back.
  move(x, static_cast<int>(DisplayCoordinates::topLeftY(bottomLeftY, h, primary)));
}

QPointF FloatingPanel::cocoaFrameOrigin(double primaryHeight) const {
  return {static_cast<double>(x()), DisplayCoordinates::cocoaY(y(), height(), primaryHeight)};
}

void FloatingPanel::setContentView(QWidget* view) {
  if (content_ != nullptr) {
    layout()->removeWidget(content_);
    delete content_;
  }
  content_ = view;
  layout()->addWidget(view);
}

void FloatingPanel::themeDidChange() {
  if (auto* themed = dynamic_cast<ThemedView*>(content_)) themed->applyTheme();
}

void FloatingPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && config_.escapeToClose) {
    // Consumed either way; the panel never closes itself.
    if (config_.onEscape) config_.onEscape();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace marvokel::daemon
