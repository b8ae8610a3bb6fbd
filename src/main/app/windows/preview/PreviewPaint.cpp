// Drawing the cards: picture (or the kind's icon), the hover shade, the
// controls, the saving label and the done check.
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>
#include <map>

#include "app/ui/icon/Icon.h"
#include "app/ui/icon/IconDocuments.h"
#include "app/ui/icon/IconTable.h"
#include "app/windows/preview/CapturePreviewWindow.h"

namespace marvokel::preview {
namespace {

const QColor kCardBackground(0x26, 0x26, 0x29);
const QColor kControlBackground(0, 0, 0, 150);
const QColor kForeground(Qt::white);

// Named icons drawn as tinted images, cached per name and pixel size.
QImage icon_image(std::string_view name, int pixels) {
  static std::map<std::pair<std::string, int>, QImage> cache;
  const auto key = std::make_pair(std::string(name), pixels);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  QImage image;
  if (const auto path = icon::lookup_path(name, static_cast<float>(pixels))) {
    QSvgRenderer renderer(QByteArray::fromStdString(icon::icon_document(path->path, icon::kDefaultStrokeWidth).bytes));
    image = icon::render_tinted(renderer, QSize(pixels, pixels), kForeground);
  }
  cache.emplace(key, image);
  return image;
}

void draw_icon(QPainter& painter, std::string_view name, const QRectF& box, double size, double turns = 0) {
  const double ratio = painter.device()->devicePixelRatioF();
  const QImage image = icon_image(name, static_cast<int>(std::ceil(size * ratio)));
  if (image.isNull()) return;
  const QRectF target(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
  if (turns == 0) {
    painter.drawImage(target, image);
    return;
  }
  painter.save();
  painter.translate(target.center());
  painter.rotate(turns * 360);
  painter.drawImage(QRectF(-size / 2, -size / 2, size, size), image);
  painter.restore();
}

// The picture scaled to cover `area`, centred, zoomed by `zoom`.
void draw_cover(QPainter& painter, const QImage& image, const QRectF& area, double zoom) {
  const double scale = std::max(area.width() / image.width(), area.height() / image.height()) * zoom;
  const QSizeF size(image.width() * scale, image.height() * scale);
  painter.drawImage(QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                           size.height()),
                    image);
}

QPainterPath rounded(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

}  // namespace

void CapturePreviewWindow::paintEvent(QPaintEvent*) {
  const auto now = Clock::now();
  advance(now);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

  QFont font = painter.font();
  font.setPixelSize(12);
  font.setWeight(QFont::Medium);
  painter.setFont(font);

  for (const auto& c : cards_) {
    const auto box = card_rect(c.id);
    if (!box) continue;
    const double opacity =
        c.live() ? appear_value(now - c.created) : leave_value(c.leave_from, now - c.leave_started);
    painter.save();
    painter.setOpacity(opacity);
    painter.setClipPath(rounded(*box, kCardRadius));
    painter.fillRect(*box, kCardBackground);

    const bool emphasised = c.emphasis > 0;
    const QImage* picture = nullptr;
    if (emphasised && c.backdrop) picture = &*c.backdrop;
    else if (c.thumbnail) picture = &*c.thumbnail;
    if (picture) {
      painter.save();
      painter.setClipPath(rounded(box->adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius - 1), Qt::IntersectClip);
      draw_cover(painter, *picture, *box, 1 + 0.05 * c.emphasis);
      painter.restore();
    } else {
      draw_icon(painter, c.is_recording ? "film" : "image", *box, 28);
    }

    if (c.emphasis > 0) {
      painter.fillRect(*box, QColor(0, 0, 0, static_cast<int>(60 * c.emphasis)));
      painter.save();
      painter.setOpacity(opacity * c.emphasis);
      for (const auto& control : controls_of(c)) {
        const QRectF r = control.rect.translated(box->topLeft());
        const bool hot = hovered_card_ == c.id && hovered_control_ == control.id;
        painter.setPen(Qt::NoPen);
        painter.setBrush(hot ? QColor(0, 0, 0, 200) : kControlBackground);
        if (control.kind == ControlKind::Pill) {
          painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
          painter.setPen(kForeground);
          painter.drawText(r, Qt::AlignCenter, QString::fromStdString(control.label));
        } else {
          painter.drawRoundedRect(r, 6, 6);
          const double turns = control.spinner ? icon::loader_rotation(
                                                     std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         now.time_since_epoch())
                                                         .count())
                                               : 0;
          draw_icon(painter, control.spinner ? "loader2" : control.icon, r, kIconSize, turns);
        }
      }
      painter.restore();
    }

    if (const auto label = saving_label(c)) {
      const QRectF strip(box->left(), box->bottom() - 30, box->width(), 30);
      painter.fillRect(strip, QColor(0, 0, 0, 140));
      painter.setPen(kForeground);
      painter.drawText(strip, Qt::AlignCenter, QString::fromStdString(*label));
    }

    if (c.done_since) {
      const double p = progress(now - *c.done_since, kDoneCheckDuration);
      const double size = 28 * (0.6 + 0.4 * p);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0x22, 0xc5, 0x5e));
      painter.setOpacity(opacity * p);
      painter.drawEllipse(box->center(), size / 2 + 6, size / 2 + 6);
      draw_icon(painter, "check", *box, size);
    }
    painter.restore();
  }
}

}  // namespace marvokel::preview
