#include "app/ui/primitives/PopupPlacement.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace marvokel::primitives {

QPoint popup_position(const QRect& anchor, QSize body, int gap, const QRect& area, const QMargins& margins) {
  int x = anchor.left();
  int y = anchor.bottom() + 1 + gap;
  const bool room_below = y + body.height() <= area.bottom() + 1;
  const int above = anchor.top() - gap - body.height();
  if (!room_below && above >= area.top()) y = above;
  // Right and bottom first, so that a body larger than the area keeps its
  // top-left corner on the screen.
  x = std::max(std::min(x, area.right() + 1 - body.width()), area.left());
  y = std::max(std::min(y, area.bottom() + 1 - body.height()), area.top());
  return QPoint(x - margins.left(), y - margins.top());
}

QRect popup_area(const QWidget* trigger) {
  const QRect global(trigger->mapToGlobal(QPoint(0, 0)), trigger->size());
  QScreen* screen = QGuiApplication::screenAt(global.center());
  if (!screen) screen = trigger->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(global.topLeft(), QSize(1 << 15, 1 << 15));
}

namespace {

void place_below(QWidget* popup, const QWidget* trigger, int gap, const QMargins& margins) {
  const QRect anchor(trigger->mapToGlobal(QPoint(0, 0)), trigger->size());
  const QSize body = popup->size().shrunkBy(margins);
  popup->move(popup_position(anchor, body, gap, popup_area(trigger), margins));
}

// Places the popup again whenever its size changes: the style's polish, or
// content drawn anew while it is open (figures that move, a longer message).
class KeepPlaced : public QObject {
 public:
  KeepPlaced(QWidget* popup, const QWidget* trigger, int gap, const QMargins& margins)
      : QObject(popup), trigger_(trigger), gap_(gap), margins_(margins) {
    popup->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && trigger_ && watched == parent())
      place_below(static_cast<QWidget*>(watched), trigger_, gap_, margins_);
    return false;
  }

 private:
  QPointer<const QWidget> trigger_;
  int gap_;
  QMargins margins_;
};

}  // namespace

void show_popup_below(QWidget* popup, const QWidget* trigger, int gap, const QMargins& margins) {
  popup->ensurePolished();
  place_below(popup, trigger, gap, margins);
  new KeepPlaced(popup, trigger, gap, margins);
  popup->show();
}

}  // namespace marvokel::primitives
