#include "app/ui/icon/Icon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTimer>

#include <cmath>
#include <numbers>

#include "app/ui/icon/IconTable.h"

namespace marvokel::icon {
namespace {

constexpr int kFrameIntervalMs = 16;

void paint_document(QWidget& widget, QSvgRenderer& renderer, float turns) {
  const qreal ratio = widget.devicePixelRatioF();
  const QSize pixels(std::lround(widget.width() * ratio), std::lround(widget.height() * ratio));
  if (pixels.isEmpty()) return;
  QImage image = render_tinted(renderer, pixels, widget.palette().color(QPalette::WindowText));
  image.setDevicePixelRatio(ratio);
  QPainter painter(&widget);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (turns != 0) {
    const QPointF centre = QRectF(widget.rect()).center();
    painter.translate(centre);
    painter.rotate(turns * 360.0);
    painter.translate(-centre);
  }
  painter.drawImage(QPointF(0, 0), image);
}

}  // namespace

QImage render_tinted(QSvgRenderer& renderer, QSize pixels, const QColor& tint) {
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(image.rect(), tint);
  return image;
}

Icon::Icon(std::optional<std::string> path, int size, float stroke_width, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), stroke_width_(stroke_width) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TranslucentBackground);
}

Icon::~Icon() = default;

const IconDocument* Icon::document() const { return path_ ? &icon_document(*path_, stroke_width_) : nullptr; }

void Icon::set_rotation(float turns) {
  if (turns == rotation_) return;
  rotation_ = turns;
  update();
}

void Icon::paintEvent(QPaintEvent*) {
  if (!path_) return;
  if (!renderer_) renderer_ = std::make_unique<QSvgRenderer>(QByteArray::fromStdString(document()->bytes));
  paint_document(*this, *renderer_, rotation_);
}

Icon* icon_element(std::string_view name, int size, QWidget* parent) {
  auto found = lookup_path(name, static_cast<float>(size));
  std::optional<std::string> path;
  if (found) path = std::string(found->path);
  return new Icon(std::move(path), size, kDefaultStrokeWidth, parent);
}

QIcon tinted_icon(std::string_view name, int size, const QColor& tint) {
  auto found = lookup_path(name, static_cast<float>(size));
  if (!found) return {};
  QSvgRenderer renderer(QByteArray::fromStdString(icon_document(found->path, kDefaultStrokeWidth).bytes));
  const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  const int pixels = static_cast<int>(std::ceil(size * ratio));
  QPixmap pixmap = QPixmap::fromImage(render_tinted(renderer, QSize(pixels, pixels), tint));
  pixmap.setDevicePixelRatio(ratio);
  return QIcon(pixmap);
}

PlayGlyph::PlayGlyph(int size, QWidget* parent) : QWidget(parent) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TranslucentBackground);
}

PlayGlyph::~PlayGlyph() = default;

void PlayGlyph::paintEvent(QPaintEvent*) {
  if (!renderer_) renderer_ = std::make_unique<QSvgRenderer>(QByteArray::fromStdString(play_glyph_document().bytes));
  paint_document(*this, *renderer_, 0);
}

float loader_rotation(qint64 elapsed_ms) {
  if (elapsed_ms < 0) return 0;
  return static_cast<float>(elapsed_ms % kLoaderPeriodMs) / kLoaderPeriodMs;
}

Loader::Loader(const QString& id, int size, QWidget* parent)
    : Icon(std::string(lookup_path("loader2", static_cast<float>(size))->path), size, kDefaultStrokeWidth, parent),
      frames_(new QTimer(this)) {
  setObjectName(id);
  clock_.start();
  connect(frames_, &QTimer::timeout, this, [this] { set_rotation(loader_rotation(clock_.elapsed())); });
  frames_->start(kFrameIntervalMs);
}

}  // namespace marvokel::icon
