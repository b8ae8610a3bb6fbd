#include "app/editor/canvas/CropOverlay.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace marvokel::editor {

namespace {

constexpr double kHintHalf = kCropHintWidth / 2;
// Room the hint needs below or above the selection: its height and the gap.
constexpr double kHintRoom = kCropHintHeight + 10;

}  // namespace

CropOverlayLayout crop_overlay_layout(double ox, double oy, double stage_width, double stage_height, double zoom,
                                      QRectF crop) {
  const double w = crop.width(), h = crop.height();
  const double left = (w < 0 ? crop.x() + w : crop.x()) * zoom + ox;
  const double top = (h < 0 ? crop.y() + h : crop.y()) * zoom + oy;
  const double width = std::abs(w) * zoom;
  const double height = std::abs(h) * zoom;

  const double l = std::clamp(left, 0.0, std::max(stage_width, 0.0));
  const double t = std::clamp(top, 0.0, std::max(stage_height, 0.0));
  const double r = std::clamp(left + width, l, std::max(stage_width, l));
  const double b = std::clamp(top + height, t, std::max(stage_height, t));

  CropOverlayLayout layout;
  layout.bands = {QRectF(0, 0, l, stage_height), QRectF(r, 0, stage_width - r, stage_height), QRectF(l, 0, r - l, t),
                  QRectF(l, b, r - l, stage_height - b)};
  layout.selection = QRectF(left, top, width, height);
  const double half = kCropHandleSize / 2;
  const double right = left + width, bottom = top + height;
  layout.handles = {QRectF(left - half, top - half, kCropHandleSize, kCropHandleSize),
                    QRectF(right - half, top - half, kCropHandleSize, kCropHandleSize),
                    QRectF(left - half, bottom - half, kCropHandleSize, kCropHandleSize),
                    QRectF(right - half, bottom - half, kCropHandleSize, kCropHandleSize)};

  if (std::abs(w) >= 2 && std::abs(h) >= 2) {
    const double centre = stage_width > 2 * 76 ? std::clamp(left + width / 2, 76.0, stage_width - 76) : stage_width / 2;
    double hint_top;
    if (stage_height >= bottom + kHintRoom) {
      hint_top = bottom + 10;
    } else if (top >= kHintRoom) {
      hint_top = top - kHintRoom;
    } else {
      hint_top = std::max(bottom - kHintRoom, top + 10);
    }
    layout.hint = QRectF(centre - kHintHalf, hint_top, kCropHintWidth, kCropHintHeight);
  }
  return layout;
}

void paint_crop_overlay(QPainter& painter, const CropOverlayLayout& layout) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  for (const auto& band : layout.bands) {
    if (band.width() > 0 && band.height() > 0) painter.fillRect(band, QColor(0, 0, 0, 128));
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(255, 255, 255, 217), 1));
  painter.drawRoundedRect(layout.selection.adjusted(0.5, 0.5, -0.5, -0.5), 1, 1);

  for (const auto& handle : layout.handles) {
    QPainterPath shadow;
    shadow.addRoundedRect(handle.translated(0, 1), 2, 2);
    painter.fillPath(shadow, QColor(0, 0, 0, 77));
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 115), 1));
    painter.drawRoundedRect(handle.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
  }

  if (layout.hint) {
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    const QString text = QStringLiteral("Press Enter to crop");
    const double text_width = QFontMetricsF(font).horizontalAdvance(text);
    const double pill_width = std::min(text_width + 16, kCropHintWidth);
    const QRectF pill(layout.hint->center().x() - pill_width / 2, layout.hint->y(), pill_width,
                      layout.hint->height());
    painter.setBrush(QColor(0, 0, 0, 191));
    painter.setPen(QPen(QColor(255, 255, 255, 36), 1));
    painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setPen(QColor(255, 255, 255, 235));
    painter.drawText(pill, Qt::AlignCenter, text);
  }
  painter.restore();
}

}  // namespace marvokel::editor
