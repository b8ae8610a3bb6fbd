#include "app/ui/focus_reveal/FocusReveal.h"

#include <QApplication>
#include <QScrollBar>
#include <QVBoxLayout>

namespace marvokel::focus_reveal {

std::optional<int> reveal_start(int visible_start, int visible_length, int child_start, int child_length) {
  if (child_start < visible_start) return child_start;
  if (child_start + child_length > visible_start + visible_length) return child_start + child_length - visible_length;
  return std::nullopt;
}

PreviewFocusReveal::PreviewFocusReveal(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
  setObjectName("preview-focus-reveal");
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  auto* layout = new QVBoxLayout(content_);
  layout->setContentsMargins(0, 0, 0, 0);
  setWidget(content_);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && content_->isAncestorOf(now) && window()->isActiveWindow()) reveal(now);
  });
}

QVBoxLayout* PreviewFocusReveal::column() const { return static_cast<QVBoxLayout*>(content_->layout()); }

void PreviewFocusReveal::reveal(QWidget* child) {
  const QRect bounds(child->mapTo(content_, QPoint(0, 0)), child->size());
  const QSize visible = viewport()->size();
  if (auto x = reveal_start(horizontalScrollBar()->value(), visible.width(), bounds.x(), bounds.width())) {
    horizontalScrollBar()->setValue(*x);
  }
  if (auto y = reveal_start(verticalScrollBar()->value(), visible.height(), bounds.y(), bounds.height())) {
    verticalScrollBar()->setValue(*y);
  }
}

}  // namespace marvokel::focus_reveal
