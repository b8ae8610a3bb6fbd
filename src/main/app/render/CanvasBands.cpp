#include "app/render/CanvasBands.h"

#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstring>

#include "app/render/ClipMask.h"
#include "app/render/ScopedWorkers.h"

namespace marvokel::canvas {
namespace {

constexpr std::uint32_t kMinBandedRows = 64;
constexpr std::uint64_t kMinBandedPixels = 262'144;
constexpr std::uint32_t kMinRowsPerBand = 32;

QImage rows_view(std::uint8_t* pixels, int width, int rows) {
  return QImage(pixels, width, rows, qsizetype(width) * 4, QImage::Format_RGBA8888_Premultiplied);
}

// Draws the rows [begin, end) of a block. Every band paints through the same
// transform onto the whole block with its own rows as the painter's clip, so
// each pixel is computed exactly as one draw over the block would compute it.
// Under a mask, or for a blend the painter lacks, the image goes first onto a
// transparent layer over its bounds (shared by the bands, each filling its own
// rows), is masked, then blended in.
class BlockDraw {
 public:
  BlockDraw(std::uint8_t* pixels, int width, int height, const QImage& image, const Paint& paint,
            const Transform& transform, const QImage* mask, int mask_row)
      : pixels_(pixels),
        width_(width),
        height_(height),
        image_(image),
        paint_(paint),
        transform_(transform.to_qt()),
        mask_(mask),
        mask_row_(mask_row),
        native_(composition_mode(paint.blend).has_value()) {
    if (!mask_ && native_) return;
    const QRectF bounds = transform_.mapRect(QRectF(0, 0, image.width(), image.height()));
    area_ = bounds.toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(0, 0, width, height);
    if (area_.isEmpty()) return;
    layer_ = QImage(area_.size(), QImage::Format_RGBA8888_Premultiplied);
    layer_pixels_ = layer_.isNull() ? nullptr : layer_.bits();
    if (native_) return;
    coverage_ = QImage(area_.size(), QImage::Format_RGBA8888_Premultiplied);
    coverage_pixels_ = coverage_.isNull() ? nullptr : coverage_.bits();
    if (!coverage_pixels_) layer_pixels_ = nullptr;
  }

  void rows(int begin, int end) const {
    if (!mask_ && native_) {
      QImage block = rows_view(pixels_, width_, height_);
      QPainter p(&block);
      if (!setup_painter(p, paint_, Edges::Aliased)) return;
      p.setClipRect(QRect(0, begin, width_, end - begin));
      p.setTransform(transform_);
      p.drawImage(QPointF(0, 0), image_);
      return;
    }
    if (!layer_pixels_) return;
    const int first = std::max(begin, area_.top()) - area_.top();
    const int last = std::min(end, area_.bottom() + 1) - area_.top();
    if (first >= last) return;
    const qsizetype layer_stride = qsizetype(area_.width()) * 4;
    std::memset(layer_pixels_ + first * layer_stride, 0, std::size_t((last - first) * layer_stride));
    {
      QImage layer = rows_view(layer_pixels_, area_.width(), area_.height());
      QPainter lp(&layer);
      setup_painter(lp, Paint{paint_.opacity, BlendMode::SourceOver, paint_.quality}, Edges::Aliased);
      lp.setClipRect(QRect(0, first, area_.width(), last - first));
      lp.setTransform(transform_ * QTransform::fromTranslate(-area_.x(), -area_.y()));
      lp.drawImage(QPointF(0, 0), image_);
    }
    QImage band_layer = rows_view(layer_pixels_ + first * layer_stride, area_.width(), last - first);
    const QPoint band_origin(area_.x(), mask_row_ + area_.y() + first);
    if (mask_) apply_mask(band_layer, *mask_, band_origin);
    QImage block = rows_view(pixels_, width_, height_);
    if (native_) {
      QPainter p(&block);
      setup_painter(p, Paint{1, paint_.blend, SamplingQuality::Nearest}, Edges::Aliased);
      p.drawImage(QPoint(area_.x(), area_.y() + first), band_layer);
      return;
    }
    // The image's own outline, drawn as the image is, is the coverage.
    std::memset(coverage_pixels_ + first * layer_stride, 0, std::size_t((last - first) * layer_stride));
    {
      QImage coverage = rows_view(coverage_pixels_, area_.width(), area_.height());
      QPainter cp(&coverage);
      cp.setClipRect(QRect(0, first, area_.width(), last - first));
      cp.setTransform(transform_ * QTransform::fromTranslate(-area_.x(), -area_.y()));
      cp.fillRect(QRectF(0, 0, image_.width(), image_.height()), Qt::white);
    }
    QImage band_coverage = rows_view(coverage_pixels_ + first * layer_stride, area_.width(), last - first);
    if (mask_) apply_mask(band_coverage, *mask_, band_origin);
    blend_layer(block, QPoint(area_.x(), area_.y() + first), band_layer, band_coverage, paint_.blend);
  }

  bool drawable() const { return (!mask_ && native_) || layer_pixels_; }

 private:
  std::uint8_t* pixels_;
  int width_, height_;
  const QImage& image_;
  Paint paint_;
  QTransform transform_;
  const QImage* mask_;
  int mask_row_;
  bool native_;
  QRect area_;
  QImage layer_;
  QImage coverage_;  // only for blends the painter lacks
  std::uint8_t* layer_pixels_ = nullptr;
  std::uint8_t* coverage_pixels_ = nullptr;
};

}  // namespace

bool setup_painter(QPainter& painter, const Paint& paint, Edges edges) {
  const auto mode = composition_mode(paint.blend);
  if (!mode) return false;
  painter.setCompositionMode(*mode);
  painter.setRenderHint(QPainter::Antialiasing, edges == Edges::Antialiased);
  // No bicubic filter in the painter: bicubic draws sample bilinearly.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, paint.quality != SamplingQuality::Nearest);
  painter.setOpacity(paint.opacity > 0 ? std::min(paint.opacity, 1.0f) : 0.0f);
  return true;
}

std::size_t parallel_chunks(std::uint32_t width, std::uint32_t height) {
  if (height < kMinBandedRows || std::uint64_t(width) * height < kMinBandedPixels) return 1;
  return std::min<std::size_t>(height / kMinRowsPerBand, render::available_cores());
}

void draw_pixmap_bands(std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t row_offset,
                       const QImage& image, const Paint& paint, const Transform& transform, const QImage* mask) {
  if (width == 0 || height == 0 || image.isNull() || width > INT_MAX || height > INT_MAX) return;
  // The mask holds coverage in the larger picture's rows when it is tall
  // enough for that; else its first row lies on the block's first row.
  const bool mask_in_picture_rows = mask && std::uint64_t(mask->height()) >= std::uint64_t(height) + row_offset;
  const BlockDraw draw(pixels, int(width), int(height), image, paint,
                       row_offset == 0 ? transform : transform.moved(0, -float(row_offset)), mask,
                       mask_in_picture_rows ? int(row_offset) : 0);
  if (!draw.drawable()) return;
  const std::size_t bands = parallel_chunks(width, height);
  const bool mask_fits = !mask || (std::uint32_t(mask->width()) == width && mask_in_picture_rows);
  if (bands > 1 && mask_fits) {
    render::run_chunked(height, bands, [&](std::size_t begin, std::size_t end) { draw.rows(int(begin), int(end)); });
  } else {
    draw.rows(0, int(height));
  }
}

void draw_pixmap_full(QImage& target, const QImage& image, const Paint& paint, const Transform& transform,
                      const QImage* mask) {
  draw_pixmap_bands(target.bits(), std::uint32_t(target.width()), std::uint32_t(target.height()), 0, image, paint,
                    transform, mask);
}

}  // namespace marvokel::canvas
