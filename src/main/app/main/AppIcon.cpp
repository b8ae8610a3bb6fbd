#include "app/main/AppIcon.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "app/util/EmbeddedImage.h"
#include "common/log/Log.h"

namespace marvokel::main {
namespace {

std::optional<QImage> decode() {
  auto image = resources::decode_embedded_image(QStringLiteral(":/app/app-icon.png"));
  if (!image) {
    log::error("icon", "failed to decode the app icon: {}", image.error());
    return std::nullopt;
  }
  return std::move(*image);
}

}  // namespace

const std::optional<QImage>& decode_app_icon() {
  static const std::optional<QImage> icon = decode();
  return icon;
}

QWidget* app_icon_element(int size, double radius, QWidget* parent) {
  const auto& icon = decode_app_icon();
  if (!icon) return nullptr;
  auto* label = new QLabel(parent);
  label->setObjectName("app-icon");
  label->setFixedSize(size, size);
  const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
  const int side = qRound(size * ratio);
  QImage rounded(side, side, QImage::Format_ARGB32_Premultiplied);
  rounded.fill(Qt::transparent);
  {
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), radius * ratio, radius * ratio);
    painter.setClipPath(clip);
    painter.drawImage(QRectF(0, 0, side, side), *icon);
  }
  QPixmap pixmap = QPixmap::fromImage(rounded);
  pixmap.setDevicePixelRatio(ratio);
  label->setPixmap(pixmap);
  return label;
}

}  // namespace marvokel::main
