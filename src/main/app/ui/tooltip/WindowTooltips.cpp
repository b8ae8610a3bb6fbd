#include "app/ui/tooltip/WindowTooltips.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QToolTip>

#include <atomic>

namespace marvokel::tooltip {
namespace {

constexpr const char* kStateName = "marvokel-window-tooltips";

std::uint64_t next_key() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1) + 1;
}

WindowTooltips* existing(QWidget* window) {
  return window->findChild<WindowTooltips*>(kStateName, Qt::FindDirectChildrenOnly);
}

}  // namespace

std::optional<QPoint> tooltip_anchor(const HoverReport& report, const QWidget& window) {
  if (!report.placement) return std::nullopt;
  constexpr int kGap = 4;
  const QPointF below(report.bounds.left(), report.bounds.bottom() + kGap);
  if (*report.placement == TooltipPlacement::BelowStart) return window.mapToGlobal(below.toPoint());
  // Ends at the trigger's right edge: the tip's width is its text's, wrapped
  // lines kept, with the label's margins.
  const QFontMetrics metrics(QToolTip::font());
  const int width = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, report.text).width() + 8;
  return window.mapToGlobal(QPointF(report.bounds.right() - width, below.y()).toPoint());
}

WindowTooltips::WindowTooltips(QWidget* window, TooltipService& service)
    : QObject(window), window_(window), service_(service), key_(next_key()) {
  setObjectName(kStateName);
  // Key presses go to the focused widget, which may be any child of the window.
  qApp->installEventFilter(this);
}

WindowTooltips::~WindowTooltips() {
  if (!shown_) return;
  shown_.reset();
  // The window is going away with this state: only the protected tooltip
  // still needs hiding; its native tooltip goes with it.
  if (service_.daemon_client()) service_.clear_for_window(key_);
}

WindowTooltips& WindowTooltips::of(QWidget* widget) { return attach(widget->window(), service()); }

WindowTooltips& WindowTooltips::attach(QWidget* window, TooltipService& service) {
  if (auto* state = existing(window)) return *state;
  return *new WindowTooltips(window, service);
}

void WindowTooltips::show_on_hover(const HoverReport& report) {
  if (shown_ == report || !window_ || suppressed_) return;
  service_.show_text(window_, key_, report.text, tooltip_anchor(report, *window_));
  shown_ = report;
}

void WindowTooltips::hide_on_hover_end(const QObject* trigger) {
  if (shown_ && shown_->trigger == trigger) hide_shown();
}

void WindowTooltips::update_native_tooltip() {
  if (shown_) hide_shown();
}

void WindowTooltips::hide_shown() {
  shown_.reset();
  if (window_) service_.show_text(window_, key_, std::nullopt);
}

bool WindowTooltips::eventFilter(QObject* watched, QEvent* event) {
  // A scroll moves the trigger from under the tip without a Leave.
  const bool hides = event->type() == QEvent::KeyPress || event->type() == QEvent::Wheel;
  if (hides && shown_ && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window_) {
    update_native_tooltip();
  }
  return false;
}

void show_text(QWidget* widget, const std::optional<QString>& text) {
  if (!widget) return;
  WindowTooltips& state = WindowTooltips::of(widget);
  state.tooltip_service().show_text(state.window(), state.key(), text);
}

void clear_for_window(QWidget* widget) {
  if (!widget) return;
  WindowTooltips& state = WindowTooltips::of(widget);
  state.tooltip_service().clear_for_window(state.key());
}

void clear_for_closed_window(QWidget* window) {
  if (!window) return;
  if (const auto* state = existing(window)) state->tooltip_service().clear_for_window(state->key());
}

}  // namespace marvokel::tooltip
