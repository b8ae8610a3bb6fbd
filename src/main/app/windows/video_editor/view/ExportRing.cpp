#include "app/windows/video_editor/view/ExportRing.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QPainter>

#include "app/ui/icon/Icon.h"

namespace marvokel::video_editor {

void paint_progress_ring(QPainter& painter, QPointF origin, const QColor& track, const QColor& progress, float p) {
  const QPointF centre = origin + QPointF(8, 8);
  constexpr double kRadius = 7;
  QPen pen(track, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centre, kRadius, kRadius);
  const double f = std::clamp(static_cast<double>(p), 0.0, 1.0);
  if (!(f > 0)) return;
  // Clockwise from twelve o'clock, as a polyline.
  const int n = std::max(static_cast<int>(std::ceil(48 * f)), 1);
  QPolygonF arc;
  for (int i = 0; i <= n; ++i) {
    const double angle = (static_cast<double>(i) / n * f * 360.0 - 90.0) * M_PI / 180.0;
    arc << centre + QPointF(std::cos(angle) * kRadius, std::sin(angle) * kRadius);
  }
  pen.setColor(progress);
  painter.setPen(pen);
  painter.drawPolyline(arc);
}

ExportRing::ExportRing(const theme::Palette& palette, QWidget* parent) : QWidget(parent), palette_(palette) {
  setFixedSize(16, 16);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  check_ = icon::icon_element("check", 16, this);
  check_->setObjectName(QStringLiteral("video-export-done"));
  layout->addWidget(check_);
}

void ExportRing::set_state(bool exporting, float progress) {
  exporting_ = exporting;
  progress_ = progress;
  check_->setVisible(!exporting);
  update();
}

void ExportRing::paintEvent(QPaintEvent*) {
  if (!exporting_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor track = palette_.qcolor(theme::Palette::kMutedText);
  track.setAlphaF(track.alphaF() * 0.3f);
  paint_progress_ring(painter, QPointF(0, 0), track, palette_.qcolor(theme::Palette::kAccent), progress_);
}

}  // namespace marvokel::video_editor
