#pragma once

#include <optional>

#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace marvokel::daemon {

// Lays an image out for printing: scaled down to the printable width of the
// paper (never up) and cut into page-high strips, the top of the image on
// page 1. All sizes in points; the view's y axis runs down from its top. Pure.
class PrintableImageView {
 public:
  const std::optional<QImage>& image() const { return image_; }
  void setImage(std::optional<QImage> image) { image_ = std::move(image); }

  double scale() const { return scale_; }
  double pageHeight() const { return pageHeight_; }
  // The printed image's size: the view's bounds.
  QSizeF size() const { return size_; }

  // Takes scale and page height from the paper; without an image, nothing changes.
  void configure(const QSizeF& paper, const QMarginsF& margins);

  // How many pages the view fills (at least 1).
  int pageCount() const;
  // The strip of the view that page `page` (from 1) shows; the last one holds what remains.
  QRectF rectForPage(int page) const;

  // Draws the whole image into the view's bounds at (0, 0) of `painter`.
  void draw(QPainter& painter) const;

 private:
  std::optional<QImage> image_;
  double scale_ = 1.0;
  double pageHeight_ = 0;
  QSizeF size_;
};

}  // namespace marvokel::daemon
