#include "app/windows/video_editor/view/SidebarView.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/ui/primitives/Easing.h"
#include "app/windows/video_editor/view/LayoutMath.h"

namespace marvokel::video_editor {

SidebarView::SidebarView(const theme::Palette& palette, QWidget* handle, QWidget* parent)
    : QWidget(parent), palette_(palette) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  if (handle) row->addWidget(handle);
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("video-sidebar"));
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(1, 0, 0, 0);  // the left border
  column_->setSpacing(0);
  row->addWidget(content_, 1);
  opacity_ = new QGraphicsOpacityEffect(this);
  opacity_->setOpacity(1);
  opacity_->setEnabled(false);
  setGraphicsEffect(opacity_);
  animation_ = new QVariantAnimation(this);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  animation_->setDuration(kSidebarAnimationMs);
  QObject::connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    apply(primitives::cubic_bezier(primitives::kEaseOut, value.toFloat()));
  });
}

void SidebarView::set_animation_ms(int ms) { animation_->setDuration(ms); }

bool SidebarView::animating() const { return animation_->state() == QAbstractAnimation::Running; }

void SidebarView::set_layout(int sidebar_width, unsigned generation, bool open) {
  const bool restart = generation != generation_ && generation > 0;
  const bool changed = first_ || sidebar_width != width_ || open != open_ || restart;
  first_ = false;
  width_ = sidebar_width;
  open_ = open;
  generation_ = generation;
  if (restart) {
    animation_->stop();
    apply(0);
    animation_->start();
  } else if (changed && !animating()) {
    apply(1);
  }
}

void SidebarView::apply(double eased_progress) {
  const SidebarFrame frame = sidebar_frame(width_, generation_, open_, eased_progress);
  setFixedWidth(frame.width);
  opacity_->setEnabled(frame.opacity < 1);
  opacity_->setOpacity(frame.opacity);
  setVisible(frame.width > 0);
}

void SidebarView::set_panel(QWidget* panel) {
  if (panel_ == panel) return;
  if (panel_) {
    column_->removeWidget(panel_);
    panel_->hide();
    panel_->deleteLater();
  }
  panel_ = panel;
  if (panel) column_->addWidget(panel, 1);
}

void SidebarView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect content = content_->geometry();
  painter.fillRect(content, palette_.qcolor(theme::Palette::kPanel));
  painter.fillRect(QRect(content.left(), 0, 1, height()), palette_.qcolor(theme::Palette::kBorder));
}

}  // namespace marvokel::video_editor
