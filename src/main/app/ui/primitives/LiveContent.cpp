#include "app/ui/primitives/LiveContent.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

namespace marvokel::primitives {

namespace {

// What the comparison looks at: the widgets that show figures or take
// clicks. Qt makes some helpers of its own widgets only once shown.
QList<QWidget*> visible_parts(const QWidget& root) {
  QList<QWidget*> parts;
  for (QWidget* widget : root.findChildren<QWidget*>())
    if (qobject_cast<QLabel*>(widget) || qobject_cast<QProgressBar*>(widget) || qobject_cast<QAbstractButton*>(widget))
      parts.append(widget);
  return parts;
}

bool same_widget(const QWidget& a, const QWidget& b) {
  return a.metaObject() == b.metaObject() && a.objectName() == b.objectName() && a.isHidden() == b.isHidden();
}

}  // namespace

bool take_figures(QWidget& shown, const QWidget& fresh) {
  if (shown.metaObject() != fresh.metaObject() || shown.objectName() != fresh.objectName()) return false;
  const QList<QWidget*> old_widgets = visible_parts(shown);
  const QList<QWidget*> new_widgets = visible_parts(fresh);
  if (old_widgets.size() != new_widgets.size()) return false;
  for (qsizetype i = 0; i < old_widgets.size(); ++i)
    if (!same_widget(*old_widgets[i], *new_widgets[i])) return false;
  for (qsizetype i = 0; i < old_widgets.size(); ++i) {
    if (auto* label = qobject_cast<QLabel*>(old_widgets[i])) {
      const QString text = static_cast<const QLabel*>(new_widgets[i])->text();
      if (label->text() != text) label->setText(text);
    } else if (auto* bar = qobject_cast<QProgressBar*>(old_widgets[i])) {
      const int value = static_cast<const QProgressBar*>(new_widgets[i])->value();
      if (bar->value() != value) bar->setValue(value);
    }
  }
  return true;
}

}  // namespace marvokel::primitives
