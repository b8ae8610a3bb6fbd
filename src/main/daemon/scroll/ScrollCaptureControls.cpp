#include "daemon/scroll/ScrollCaptureControls.h"

#include <cmath>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>

#include "daemon/platform/ToolkitSync.h"
#include "platform/WindowStacking.h"

namespace marvokel::daemon {

namespace {

// The panel's look: the window colour, nearly opaque, under the three buttons.
class ControlStrip final : public QWidget {
 public:
  explicit ControlStrip(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QColor background = palette().color(QPalette::Window);
    background.setAlphaF(0.96f);
    painter.fillRect(rect(), background);
  }
};

QPushButton* controlButton(const QString& title, QWidget* parent, std::function<void()> action) {
  auto* button = new QPushButton(title, parent);
  button->setFocusPolicy(Qt::NoFocus);
  QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
    if (action) action();
  });
  return button;
}

}  // namespace

const QColor ScrollCaptureControls::insideColour = QColor(0, 122, 255);
const QColor ScrollCaptureControls::outsideColour = QColor(249, 115, 22);

ScrollBoundaryWindow::ScrollBoundaryWindow(const QRect& frame)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint),
      colour_(ScrollCaptureControls::insideColour) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setGeometry(frame);
  winId();  // the native window now, so it can be left out of captures before it shows
  paintNativeBackground();
}

void ScrollBoundaryWindow::setColour(const QColor& colour) {
  if (colour_ == colour) return;
  colour_ = colour;
  paintNativeBackground();
  update();
}

void ScrollBoundaryWindow::paintNativeBackground() {
  // The server paints the colour the moment the strip maps, so the strip is
  // whole by the time "start" is answered, not only after Qt's first paint.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  platform::setSolidBackground(static_cast<std::uint32_t>(winId()), colour_.rgb() & 0xFFFFFF);
}

void ScrollBoundaryWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), colour_);
}

ScrollCaptureControls::ScrollCaptureControls(ScrollHotKeys& hotKeys, RecordingCaptureWindowRegistry& registry)
    : hotKeys_(hotKeys), registry_(registry) {}

ScrollCaptureControls::~ScrollCaptureControls() { hideCaptureUI(); }

std::vector<QRect> ScrollCaptureControls::boundaryFrames(const QRectF& area) {
  const int t = kBoundaryThickness;
  const int x = static_cast<int>(std::round(area.x())), y = static_cast<int>(std::round(area.y()));
  const int w = static_cast<int>(std::round(area.width())), h = static_cast<int>(std::round(area.height()));
  return {QRect(x - t, y - t, w + 2 * t, t), QRect(x - t, y + h, w + 2 * t, t), QRect(x - t, y, t, h),
          QRect(x + w, y, t, h)};
}

QRect ScrollCaptureControls::panelFrame(const QRectF& area, const QRectF& screen) {
  double top = area.bottom() + kPanelGap;
  // Leaving the screen at the bottom: above the area instead.
  if (top + kPanelSize.height() > screen.bottom()) top = area.top() - kPanelGap - kPanelSize.height();
  const double left = area.center().x() - kPanelSize.width() / 2.0;
  return {static_cast<int>(std::round(left)), static_cast<int>(std::round(top)), kPanelSize.width(),
          kPanelSize.height()};
}

bool ScrollCaptureControls::showCaptureUI(const QRectF& area, const std::optional<QRectF>& screen, Actions actions) {
  hideCaptureUI();
  hotKeysRegistered_ = hotKeys_.registerKeys(actions.hotKey);
  if (!hotKeysRegistered_) return false;
  showBoundaryFrame(area);

  FloatingPanelConfig config;
  config.hasShadow = true;
  config.canBecomeKey = false;
  config.escapeToClose = false;
  panel_ = std::make_unique<FloatingPanel>(panelFrame(area, screen.value_or(QRectF())), config);
  auto* strip = new ControlStrip;
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(8, 8, 8, 8);
  row->setSpacing(8);
  autoButton_ = controlButton(QStringLiteral("Auto"), strip, actions.toggleAutoScroll);
  doneButton_ = controlButton(QStringLiteral("Done"), strip, actions.done);
  cancelButton_ = controlButton(QStringLiteral("Cancel"), strip, actions.cancel);
  for (QPushButton* button : {autoButton_.data(), doneButton_.data(), cancelButton_.data()}) {
    row->addWidget(button, 1);
  }
  panel_->layout()->addWidget(strip);
  registry_.registerWindow(*panel_);
  panel_->show();
  panel_->raise();
  return true;
}

void ScrollCaptureControls::showBoundaryFrame(const QRectF& area) {
  for (auto& window : boundary_) removeWindow(*window);
  boundary_.clear();
  for (const QRect& frame : boundaryFrames(area)) {
    auto window = std::make_unique<ScrollBoundaryWindow>(frame);
    registry_.registerWindow(*window);  // the native window exists: left out of captures before it shows
    window->show();
    window->raise();
    boundary_.push_back(std::move(window));
  }
  native::syncToolkitWindows();
}

void ScrollCaptureControls::removeWindow(QWidget& window) {
  window.hide();
  registry_.unregisterWindow(window);
}

void ScrollCaptureControls::hideCaptureUI() {
  if (hotKeysRegistered_) hotKeys_.unregisterKeys();
  hotKeysRegistered_ = false;
  const bool any = !boundary_.empty() || panel_;
  for (auto& window : boundary_) removeWindow(*window);
  boundary_.clear();
  if (panel_) {
    removeWindow(*panel_);
    panel_.reset();
  }
  if (any) native::syncToolkitWindows();
}

void ScrollCaptureControls::updateFinishingControls(bool cancelled) {
  if (autoButton_) autoButton_->setEnabled(false);
  if (doneButton_) {
    doneButton_->setText(cancelled ? QStringLiteral("Cancelling\u2026") : QStringLiteral("Saving\u2026"));
    doneButton_->setEnabled(false);
  }
  if (cancelButton_) cancelButton_->setEnabled(!cancelled);
}

void ScrollCaptureControls::setAutoScrolling(bool scrolling) {
  if (autoButton_) autoButton_->setText(scrolling ? QStringLiteral("Stop") : QStringLiteral("Auto"));
}

void ScrollCaptureControls::setBoundaryColour(const QColor& colour) {
  for (auto& window : boundary_) window->setColour(colour);
}

std::vector<std::int64_t> ScrollCaptureControls::windowNumbers() const {
  std::vector<std::int64_t> numbers;
  if (panel_) numbers.push_back(static_cast<std::int64_t>(panel_->winId()));
  for (const auto& window : boundary_) numbers.push_back(static_cast<std::int64_t>(window->winId()));
  return numbers;
}

}  // namespace marvokel::daemon
