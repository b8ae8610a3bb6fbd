#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace marvokel::tooltip {

class WindowTooltips;

// The style every hover tooltip reports with: no show or hide delay.
inline constexpr const char* kHoverTooltipStyle = "appkit-hover";
// The element's name, under its trigger.
inline constexpr const char* kHoverTooltipName = "appkit-hover-tooltip";

// The invisible tooltip element around a trigger: it draws nothing and only
// reports to the trigger's window that the pointer entered the trigger (with
// the text) and that the hover ended, at once. A child of the trigger.
// UI thread.
class HoverTooltip : public QObject {
  Q_OBJECT

 public:
  // `id`: the element's id; empty gives the trigger's id and
  // "appkit-hover-tooltip".
  HoverTooltip(QWidget* trigger, QString text, QString id = {});
  ~HoverTooltip() override;

  const QString& text() const { return text_; }
  // A new text; reported at once while the pointer is over the trigger.
  void set_text(QString text);
  QWidget* trigger() const { return trigger_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void report();
  void end();

  QPointer<QWidget> trigger_;
  const QObject* identity_;  // the trigger, also while it is being destroyed
  QString text_;
  QPointer<WindowTooltips> reported_to_;  // the window state told of the hover, while hovered
};

// Wraps `trigger` with a hover tooltip for `text` (replacing the text when it
// has one already); the element's id is `id`, by default the trigger's id and
// "appkit-hover-tooltip". Returns the element.
HoverTooltip* appkit_hover_tooltip(QWidget* trigger, QString text, QString id = {});
// The trigger's hover tooltip, or null.
HoverTooltip* hover_tooltip_of(const QWidget* trigger);

}  // namespace marvokel::tooltip
