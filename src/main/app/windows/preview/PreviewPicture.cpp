#include "app/windows/preview/PreviewPicture.h"

#include <QImageReader>

#include <cmath>
#include <span>

#include "app/render/Blur.h"
#include "app/util/ImageReading.h"

namespace marvokel::preview {

QImage fill_card(const QImage& image) {
  const int width = static_cast<int>(kCardWidth);
  const int height = static_cast<int>(kCardHeight);
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  const double scale = std::max(kCardWidth / rgba.width(), kCardHeight / rgba.height());
  const int scaled_width = std::max(width, static_cast<int>(std::lround(rgba.width() * scale)));
  const int scaled_height = std::max(height, static_cast<int>(std::lround(rgba.height() * scale)));
  const QImage scaled =
      rgba.scaled(scaled_width, scaled_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const bool wide = static_cast<double>(rgba.width()) * kCardHeight >= static_cast<double>(rgba.height()) * kCardWidth;
  const int left = wide ? (scaled.width() - width) / 2 : 0;
  const int top = wide ? 0 : (scaled.height() - height) / 2;
  return scaled.copy(left, top, width, height).convertToFormat(QImage::Format_RGBA8888);
}

std::optional<CardPicture> make_card_picture(const QImage& image, bool with_backdrop) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
  CardPicture out{fill_card(image), std::nullopt};
  if (with_backdrop) {
    // Blurred premultiplied, so transparent pixels do not bleed dark edges in.
    QImage blurred = out.picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const auto bytes = static_cast<std::size_t>(blurred.sizeInBytes());
    blur::blur_image_rgba(std::span<std::uint8_t>(blurred.bits(), bytes), static_cast<std::uint32_t>(blurred.width()),
                          static_cast<std::uint32_t>(blurred.height()), kBackdropBlur);
    out.backdrop = blurred.convertToFormat(QImage::Format_RGBA8888);
  }
  return out;
}

std::optional<CardPicture> load_card_picture(const std::filesystem::path& path) {
  QImageReader reader(QString::fromStdString(path.string()));
  images::read_format_of_content(reader);
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  return make_card_picture(image, true);
}

void ThumbnailGate::acquire(std::weak_ptr<ThumbnailCancel> cancel, Job job) {
  waiting_.push_back({std::move(cancel), std::move(job)});
  if (!busy_) run_next();
}

void ThumbnailGate::release() {
  busy_ = false;
  run_next();
}

void ThumbnailGate::run_next() {
  while (!busy_ && !waiting_.empty()) {
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    if (next.cancel.expired()) continue;  // its card left before its turn
    busy_ = true;
    next.job(std::make_shared<Permit>(this));
  }
}

ThumbnailGate& thumbnail_gate() {
  static ThumbnailGate* gate = new ThumbnailGate();  // kept to the end: loads may finish during exit
  return *gate;
}

}  // namespace marvokel::preview
