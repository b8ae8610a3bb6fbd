#include "app/editor/wallpaper_svg/WallpaperRaster.h"

#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <climits>

#include "app/editor/wallpaper_svg/BuiltinWallpapers.h"
#include "app/render/RasterCanvas.h"
#include "app/render/ScopedWorkers.h"

namespace marvokel::wallpaper_svg {
namespace {

// Renders the whole design into `target`, whose row 0 is row `first_row` of
// the full width × height picture.
void render_rows(const SvgTree& tree, QImage& target, std::int64_t first_row, std::int64_t width,
                 std::int64_t height) {
  QSvgRenderer renderer(tree.document);
  if (!renderer.isValid()) return;
  QPainter painter(&target);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
  renderer.render(&painter, QRectF(0, -double(first_row), double(width), double(height)));
}

}  // namespace

std::optional<SvgTree> parse_tree(std::string_view svg) {
  QByteArray document(svg.data(), qsizetype(svg.size()));
  QSvgRenderer renderer(document);
  if (!renderer.isValid()) return std::nullopt;
  const QSizeF size = renderer.viewBoxF().isValid() ? renderer.viewBoxF().size() : QSizeF(renderer.defaultSize());
  return SvgTree{std::move(document), size};
}

TreeCache build_tree_cache() {
  TreeCache cache;
  for (const BuiltinWallpaper& wallpaper : builtin_wallpapers()) {
    if (auto tree = parse_tree(wallpaper.svg)) cache.insert_or_assign(std::string(wallpaper.id), std::move(*tree));
  }
  return cache;
}

std::optional<QImage> render_tree(const SvgTree& tree, std::int64_t width, std::int64_t height) {
  if (!(tree.size.width() > 0) || !(tree.size.height() > 0)) return std::nullopt;
  if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) return std::nullopt;
  QImage pixmap(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
  if (pixmap.isNull()) return std::nullopt;
  pixmap.fill(0);

  const std::size_t bands = canvas::RasterCanvas::parallel_chunks(std::uint32_t(width), std::uint32_t(height));
  if (bands <= 1) {
    render_rows(tree, pixmap, 0, width, height);
    return pixmap;
  }
  const std::int64_t rows_per_band = (height + std::int64_t(bands) - 1) / std::int64_t(bands);
  std::uint8_t* bits = pixmap.bits();
  const qsizetype stride = pixmap.bytesPerLine();
  render::run_scoped(bands, [&](std::size_t band) {
    const std::int64_t first = std::int64_t(band) * rows_per_band;
    const std::int64_t rows = std::min(rows_per_band, height - first);
    if (rows <= 0) return;
    // The band's rows of the shared pixmap, wrapped without copying.
    QImage rows_image(bits + first * stride, int(width), int(rows), stride, QImage::Format_RGBA8888_Premultiplied);
    render_rows(tree, rows_image, first, width, height);
  });
  return pixmap;
}

std::optional<QImage> render_cached(std::string_view id, std::string_view svg, std::int64_t width,
                                    std::int64_t height) {
  static const TreeCache cache = build_tree_cache();
  if (const auto it = cache.find(std::string(id)); it != cache.end()) return render_tree(it->second, width, height);
  const auto tree = parse_tree(svg);
  if (!tree) return std::nullopt;
  return render_tree(*tree, width, height);
}

}  // namespace marvokel::wallpaper_svg
