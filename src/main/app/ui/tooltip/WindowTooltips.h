#pragma once

#include <cstdint>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "app/ui/tooltip/HoverTooltip.h"
#include "app/ui/tooltip/TooltipService.h"

namespace marvokel::tooltip {

// What a hover tooltip element reports while the pointer is over its trigger.
struct HoverReport {
  QRectF bounds;            // the trigger's bounds in its window
  QString text;
  const QObject* trigger = nullptr;  // identity only, never dereferenced
  QString kind;             // the reporting tooltip's style name
  // Where the tip stands; none: where the pointer rests.
  std::optional<TooltipPlacement> placement;
  friend bool operator==(const HoverReport&, const HoverReport&) = default;
};

// Where the tip of `report` stands (its top-left corner, global) in
// `window`; none without a placement.
std::optional<QPoint> tooltip_anchor(const HoverReport& report, const QWidget& window);

// The tooltip state of one top-level window: the tooltip shown now (at most
// one) and the window's key. A child of the window, so it goes with it; when
// it goes it hides its tooltip. Watches the window's key presses. UI thread.
class WindowTooltips : public QObject {
  Q_OBJECT

 public:
  // The state of `widget`'s window, created with the application's service
  // on first use.
  static WindowTooltips& of(QWidget* widget);
  // Creates the state of `window` with another service (tests); an existing
  // state is returned unchanged.
  static WindowTooltips& attach(QWidget* window, TooltipService& service);

  ~WindowTooltips() override;

  // A trigger reports a hover: shown unless the same report is shown now.
  void show_on_hover(const HoverReport& report);
  // A trigger's hover ended: hidden when the tooltip shown now is its own.
  void hide_on_hover_end(const QObject* trigger);
  // A key is pressed or the wheel turned in the window: the tooltip shown now
  // is hidden.
  void update_native_tooltip();
  // While suppressed (the pointer left the window) hover reports show nothing.
  void set_suppressed(bool suppressed) { suppressed_ = suppressed; }
  bool suppressed() const { return suppressed_; }

  const std::optional<HoverReport>& shown() const { return shown_; }
  std::uint64_t key() const { return key_; }
  QWidget* window() const { return window_; }
  TooltipService& tooltip_service() const { return service_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WindowTooltips(QWidget* window, TooltipService& service);
  void hide_shown();

  QPointer<QWidget> window_;
  TooltipService& service_;
  const std::uint64_t key_;
  std::optional<HoverReport> shown_;
  bool suppressed_ = false;
};

// Shows or hides (no text) a tooltip for the whole of `widget`'s window.
void show_text(QWidget* widget, const std::optional<QString>& text);
// The service's clear_for_window for `widget`'s window.
void clear_for_window(QWidget* widget);
// The window-closed handler: a closed window no longer owns the protected
// tooltip. A window without tooltip state is not given one.
void clear_for_closed_window(QWidget* window);

}  // namespace marvokel::tooltip
