#include "app/capture/overlay/OverlayPaint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <optional>

#include "app/capture/overlay/AreaOverlay.h"
#include "app/theme/Fonts.h"
#include "app/theme/Palette.h"

namespace marvokel::capture {
namespace {

constexpr std::size_t kAccentSlot = 28;
constexpr int kMagnifierCells = 15, kCellSize = 7, kMagnifierWidth = 196;

QColor black(double alpha) { return QColor(0, 0, 0, static_cast<int>(alpha * 255 + 0.5)); }
QColor white(double alpha) { return QColor(255, 255, 255, static_cast<int>(alpha * 255 + 0.5)); }

QColor slot_at(const theme::Palette& palette, std::size_t slot, double fraction) {
  QColor colour = palette.qcolor(slot);
  colour.setAlphaF(colour.alphaF() * fraction);
  return colour;
}

QFont mono_font(int pixels, int weight = QFont::Normal) {
  QFont font;
  font.setFamilies(theme::geist_mono_families());
  font.setPixelSize(pixels);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

QFont ui_font(int pixels) {
  QFont font;
  font.setFamilies(theme::geist_families());
  font.setPixelSize(pixels);
  return font;
}

void dim(QPainter& painter, const QRectF& rect) {
  if (rect.width() > 0 && rect.height() > 0) painter.fillRect(rect, black(0.5));
}

void dim_outside(QPainter& painter, const QRectF& clear, QSizeF size, double scale) {
  for (const QRectF& band : geometry::dimming_bands(geometry::snap_rect(clear, scale), size)) dim(painter, band);
}

void paint_frame(QPainter& painter, const QRectF& rect, const QColor& colour, double width) {
  painter.save();
  painter.setPen(QPen(colour, width));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect.adjusted(width / 2, width / 2, -width / 2, -width / 2));
  painter.restore();
}

void paint_size_label(QPainter& painter, const QRectF& selection, double window_height) {
  const QString text = QString::fromStdString(geometry::size_label_text(selection));
  const QFont font = mono_font(12);
  const QFontMetricsF metrics(font);
  const QSizeF box(metrics.horizontalAdvance(text) + 16, metrics.height() + 8);
  const QRectF rect(geometry::size_label_position(selection, box, window_height), box);
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(black(0.75));
  painter.drawRoundedRect(rect, 1.5, 1.5);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(rect, Qt::AlignCenter, text);
  painter.restore();
}

// The gap kept between the recording panel and a hint moved below it.
constexpr double kHintPanelGap = 12;

QRectF hint_pill(const QString& text, double width, bool toolbar, const std::optional<QRectF>& panel) {
  const QFontMetricsF metrics(ui_font(14));
  const QSizeF box(metrics.horizontalAdvance(text) + 32, metrics.height() + 16);
  QRectF pill(QPointF((width - box.width()) / 2, toolbar ? 128 : 48), box);
  // A window recording's panel opens at the top centre while the picker
  // stays: the hint goes below it rather than under it.
  if (panel && pill.intersects(*panel)) pill.moveTop(panel->bottom() + kHintPanelGap);
  return pill;
}

void paint_hint(QPainter& painter, const QString& text, const QRectF& pill) {
  const QFont font = ui_font(14);
  const QSizeF box = pill.size();
  painter.save();
  painter.setPen(Qt::NoPen);
  // The two soft shadows, approximated by widened translucent pills.
  painter.setBrush(black(0.10));
  painter.drawRoundedRect(pill.translated(0, 10).adjusted(3, 3, -3, -3), box.height() / 2, box.height() / 2);
  painter.drawRoundedRect(pill.translated(0, 4).adjusted(4, 4, -4, -4), box.height() / 2, box.height() / 2);
  painter.setBrush(black(0.70));
  painter.drawRoundedRect(pill, box.height() / 2, box.height() / 2);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(pill, Qt::AlignCenter, text);
  painter.restore();
}

void paint_selection(QPainter& painter, const AreaOverlay& view, const QRectF& selection, const QColor& accent) {
  const double scale = view.scale();
  const QRectF snapped = geometry::snap_rect(selection, scale);
  const QSizeF size = view.size();
  dim_outside(painter, selection, size, scale);
  const double px = geometry::device_pixel(scale);
  paint_frame(painter, snapped.adjusted(-px, -px, px, px), black(0.35), 1);
  paint_frame(painter, snapped, accent, 1);
  painter.save();
  painter.setPen(Qt::NoPen);
  for (const QRectF& bar : geometry::handle_bars(snapped)) {
    painter.setBrush(black(0.2));  // the handle shadow: spread 1
    painter.drawRect(bar.adjusted(-1, -1, 1, 1));
    painter.setBrush(accent);
    painter.drawRect(bar);
  }
  painter.restore();
  paint_size_label(painter, selection, size.height());
}

void paint_magnifier(QPainter& painter, const AreaOverlay& view, const theme::Palette& palette) {
  const auto& frame = *view.colour_frame();
  const QPointF pointer = *view.pointer();
  const auto centre = color_frame::point_to_pixel(frame, pointer, view.size());
  const std::uint32_t centre_rgb = color_frame::rgb_at(frame, centre.x, centre.y);
  const QRectF panel = magnifier_rect(pointer, view.size());

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(slot_at(palette, 32, 0.35), 2));
  painter.setBrush(slot_at(palette, 31, 0.95));
  painter.drawRoundedRect(panel.adjusted(1, 1, -1, -1), 4, 4);
  painter.setRenderHint(QPainter::Antialiasing, false);

  const QPointF grid = panel.topLeft() + QPointF(6, 6);
  const int half = kMagnifierCells / 2;
  QPainterPath clip;
  clip.addRoundedRect(QRectF(grid, QSizeF(kMagnifierCells * kCellSize, kMagnifierCells * kCellSize)), 2, 2);
  painter.save();
  painter.setClipPath(clip);
  for (int dy = -half; dy <= half; ++dy) {
    for (int dx = -half; dx <= half; ++dx) {
      const std::uint32_t rgb = color_frame::rgb_at(frame, std::int64_t{centre.x} + dx, std::int64_t{centre.y} + dy);
      painter.fillRect(QRectF(grid + QPointF((dx + half) * kCellSize, (dy + half) * kCellSize), QSizeF(kCellSize, kCellSize)),
                       QColor::fromRgb(rgb));
    }
  }
  painter.restore();
  const double scale = view.scale();
  const QRectF outer = geometry::snap_rect(QRectF(grid + QPointF(48, 48), QSizeF(9, 9)), scale);
  paint_frame(painter, outer, black(0.4), 1);
  paint_frame(painter, QRectF(grid + QPointF(49, 49), QSizeF(7, 7)), white(0.9), 1);

  const double row_top = grid.y() + kMagnifierCells * kCellSize + 6;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(slot_at(palette, 18, 0.6), 1));
  painter.setBrush(QColor::fromRgb(centre_rgb));
  painter.drawEllipse(QRectF(grid.x() + 2, row_top + 1, 14, 14));
  painter.setFont(mono_font(12, QFont::Medium));
  painter.setPen(palette.qcolor(1));
  painter.drawText(QRectF(grid.x() + 22, row_top, 160, 16), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(color_frame::hex_text_upper(centre_rgb)));
  painter.setFont(ui_font(12));
  painter.setPen(palette.qcolor(32));
  painter.drawText(QRectF(grid.x() + 2, row_top + 16 + 4, 180, 16), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Click to copy \u00b7 Esc to cancel"));
  painter.restore();
}

}  // namespace

QRectF magnifier_rect(QPointF pointer, QSizeF view) {
  // padding, grid, gap, colour row, gap, hint, padding
  const double height = 6 + kMagnifierCells * kCellSize + 6 + 16 + 4 + 16 + 6;
  // Where the panel would run off the display it goes to the other side of
  // the pointer, so the pixels by the right and bottom edges can be seen too.
  double x = pointer.x(), y = pointer.y();
  if (x + kMagnifierWidth > view.width()) x = std::max(x - kMagnifierWidth, 0.0);
  if (y + height > view.height()) y = std::max(y - height, 0.0);
  return {QPointF(x, y), QSizeF(kMagnifierWidth, height)};
}

QString hint_text(const AreaOverlay& view) {
  if (view.busy() || view.colour_pick()) return {};
  if (view.window_pick()) return QStringLiteral("Click a window to select it \u00b7 Esc to cancel");
  if (view.display_pick() || (view.is_all_in_one() && view.target() == AllInOneTarget::Screen))
    return QStringLiteral("Click a display to select it \u00b7 Esc to cancel");
  if (view.selection() || view.purpose() == OverlayPurpose::Timer) return {};
  return QStringLiteral("Drag to select an area \u00b7 Esc to cancel");
}

void paint_overlay(QPainter& painter, const AreaOverlay& view, const theme::Palette& palette) {
  if (view.parked()) return;
  const QRectF whole(QPointF(0, 0), view.size());
  if (view.backdrop()) {
    painter.drawImage(whole, *view.backdrop());
  } else {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(whole, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  const double scale = view.scale();
  const QColor accent = palette.qcolor(kAccentSlot);

  if (view.busy()) {
    if (const auto& selection = view.selection()) {
      QRectF grown = selection->adjusted(-1, -1, 1, 1);
      grown.setLeft(std::max(grown.left(), 0.0));
      grown.setTop(std::max(grown.top(), 0.0));
      grown.setRight(std::min(grown.right(), whole.width()));
      grown.setBottom(std::min(grown.bottom(), whole.height()));
      dim_outside(painter, grown, whole.size(), scale);
    } else {
      dim(painter, whole);
    }
    return;
  }

  const bool toolbar = view.is_all_in_one();
  if (view.colour_pick()) {
    if (view.pointer() && view.colour_frame()) paint_magnifier(painter, view, palette);
    return;
  }
  if (view.window_pick()) {
    const auto hovered = view.hovered_window();
    if (view.pointer_inside() && hovered && *hovered < view.window_list().size()) {
      const auto& b = view.window_list()[*hovered].bounds;
      const QRectF rect(b.x - view.display_bounds().x(), b.y - view.display_bounds().y(), b.width, b.height);
      dim_outside(painter, rect.intersected(whole), whole.size(), scale);
    } else {
      dim(painter, whole);
    }
  } else if (view.display_pick() || (toolbar && view.target() == AllInOneTarget::Screen)) {
    if (!view.pointer_inside()) dim(painter, whole);
  } else if (const auto& selection = view.selection()) {
    paint_selection(painter, view, *selection, accent);
  } else {
    dim(painter, whole);
    if (const auto& pointer = view.pointer()) {
      QColor guide = accent;
      guide.setAlphaF(guide.alphaF() * 0.7);
      painter.fillRect(QRectF(geometry::snap(pointer->x(), scale), 0, 1, whole.height()), guide);
      painter.fillRect(QRectF(0, geometry::snap(pointer->y(), scale), whole.width(), 1), guide);
    }
  }
  const QString hint = hint_text(view);
  if (!hint.isEmpty()) paint_hint(painter, hint, hint_pill(hint, whole.width(), toolbar, view.recording_panel_cover()));
}

QRectF hint_rect(const AreaOverlay& view) {
  if (view.parked()) return {};
  const QString hint = hint_text(view);
  if (hint.isEmpty()) return {};
  return hint_pill(hint, view.size().width(), view.is_all_in_one(), view.recording_panel_cover());
}

}  // namespace marvokel::capture
