#include "app/editor/export/ComposeDocument.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/editor/export/BackdropCache.h"
#include "app/editor/export/ImageSources.h"
#include "app/editor/export/LayerLayout.h"
#include "app/editor/export/PixelConversions.h"
#include "app/editor/wallpaper_svg/BuiltinWallpapers.h"
#include "app/editor/wallpaper_svg/WallpaperRaster.h"
#include "app/render/AnnotationRaster.h"
#include "app/render/BackdropShapes.h"
#include "app/render/Blur.h"
#include "app/render/Noise.h"
#include "app/render/Shapes.h"
#include "app/render/WindowFrame.h"
#include "app/theme/color/Color.h"
#include "app/util/Rounding.h"

namespace marvokel::exporting {

using canvas::RasterCanvas;

namespace {

const canvas::ColorF kFallbackBackground = canvas::ColorF::from_rgba8(24, 24, 27, 255);

// Outer sizes rounded, at least 1 and at most the largest 32-bit value.
std::uint32_t canvas_side(double v) {
  const double r = round_half_away(v);
  if (!(r >= 1)) return 1;
  return r >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max() : std::uint32_t(r);
}

color_detection::ImageView view_of(const QImage& pixmap) {
  return {std::span(pixmap.constBits(), std::size_t(pixmap.sizeInBytes())), std::uint32_t(pixmap.width()),
          std::uint32_t(pixmap.height()), color_detection::Alpha::Premultiplied};
}

std::vector<window::LayerRecord> records_of(const std::vector<editor::ImageLayer>& layers) {
  return window::layer_records(layers);
}

const editor::ImageLayer* find_layer(const std::vector<editor::ImageLayer>& layers, const std::string& id) {
  for (const auto& layer : layers) {
    if (layer.id == id) return &layer;
  }
  return nullptr;
}

// Draws the image so that it covers the whole area, centred.
void draw_image_covering(RasterCanvas& canvas, const QImage& image, double width, double height) {
  if (image.width() <= 0 || image.height() <= 0) return;
  const double k = std::max(width / image.width(), height / image.height());
  const double w = image.width() * k, h = image.height() * k;
  canvas.draw_image(image, float((width - w) / 2), float((height - h) / 2), float(w), float(h));
}

std::optional<QImage> new_pixmap(std::uint32_t width, std::uint32_t height) {
  auto created = RasterCanvas::create(width, height);
  if (!created) return std::nullopt;
  return std::move(*created).into_pixmap();
}

}  // namespace

void paint_annotations(RasterCanvas& canvas, const std::vector<editor::Annotation>& annotations, double scale) {
  for (const auto& annotation : annotations) annotations::draw_annotation(canvas, annotation, scale);
}

std::optional<Insets> content_insets_of(const QImage& pixmap) {
  return color_detection::detect_edge_color(view_of(pixmap));
}

std::optional<std::string> edge_color_inside(const QImage& pixmap, Insets insets) {
  const std::int64_t x0 = insets.left, y0 = insets.top;
  const std::int64_t w = std::int64_t(pixmap.width()) - insets.left - insets.right;
  const std::int64_t h = std::int64_t(pixmap.height()) - insets.top - insets.bottom;
  if (w <= 0 || h <= 0) return std::nullopt;
  const auto view = view_of(pixmap);
  color_detection::ColorHistogram histogram;
  color_detection::count_strip_colors(view, x0, y0, w, 1, histogram);
  if (h > 1) color_detection::count_strip_colors(view, x0, y0 + h - 1, w, 1, histogram);
  if (h > 2) {
    color_detection::count_strip_colors(view, x0, y0 + 1, 1, h - 2, histogram);
    if (w > 1) color_detection::count_strip_colors(view, x0 + w - 1, y0 + 1, 1, h - 2, histogram);
  }
  return color_detection::most_frequent_color(histogram);
}

std::optional<QImage> crop_to_insets(const QImage& pixmap, Insets insets) {
  const std::int64_t w = std::int64_t(pixmap.width()) - insets.left - insets.right;
  const std::int64_t h = std::int64_t(pixmap.height()) - insets.top - insets.bottom;
  if (w <= 0 || h <= 0) return std::nullopt;
  QImage cropped = pixmap.copy(int(insets.left), int(insets.top), int(w), int(h));
  if (cropped.isNull()) return std::nullopt;
  return cropped;
}

void draw_rounded_image(RasterCanvas& canvas, const QImage& image, QRectF rect,
                        const std::optional<canvas::CanvasShadow>& shadow, bool fast, float radius) {
  const auto path = render::rounded_rect_path(float(rect.x()), float(rect.y()), float(rect.width()),
                                              float(rect.height()), std::max(radius, 0.0f));
  if (!path) return;
  canvas.save();
  if (shadow) {
    const canvas::ColorF clear{0, 0, 0, 0};
    if (!canvas::draw_shadowed_shape(canvas, float(rect.x()), float(rect.y()), float(rect.width()),
                                     float(rect.height()), *shadow, clear, std::max(radius, 0.0f))) {
      canvas.shadow = shadow;
      canvas.fill_path(*path, clear);
      canvas.shadow.reset();
    }
  }
  if (radius > 0) {
    canvas.clip_path(*path, canvas::FillRule::NonZero);
    canvas.draw_image(image, float(rect.x()), float(rect.y()), float(rect.width()), float(rect.height()));
  } else {
    const bool whole = rect.x() == std::floor(rect.x()) && rect.y() == std::floor(rect.y()) && rect.x() >= 0 &&
                       rect.y() >= 0 && rect.width() == image.width() && rect.height() == image.height() &&
                       rect.right() <= canvas.width() && rect.bottom() <= canvas.height();
    const auto& t = canvas.transform();
    const bool translation_only = t.sx == 1 && t.sy == 1 && t.kx == 0 && t.ky == 0;
    if (fast && whole && translation_only && canvas.global_alpha == 1 && !canvas.clip_mask()) {
      // Opaque, square and on whole pixels: copy the rows.
      QImage& target = const_cast<QImage&>(canvas.pixmap());
      const int x0 = int(rect.x() + t.tx), y0 = int(rect.y() + t.ty);
      if (x0 >= 0 && y0 >= 0 && x0 + image.width() <= target.width() && y0 + image.height() <= target.height()) {
        for (int y = 0; y < image.height(); ++y) {
          std::memcpy(target.scanLine(y0 + y) + std::size_t(x0) * 4, image.constScanLine(y),
                      std::size_t(image.width()) * 4);
        }
        canvas.restore();
        return;
      }
    }
    canvas.draw_image(image, float(rect.x()), float(rect.y()), float(rect.width()), float(rect.height()));
  }
  canvas.restore();
}

void draw_inset_image(RasterCanvas& canvas, const QImage& image, QRectF rect,
                      const std::optional<canvas::CanvasShadow>& shadow, const std::string& edge_color, float radius,
                      float inset) {
  if (inset <= 0) {
    draw_rounded_image(canvas, image, rect, shadow, false, radius);
    return;
  }
  const float r = std::max(radius, 0.0f);
  const auto path =
      render::rounded_rect_path(float(rect.x()), float(rect.y()), float(rect.width()), float(rect.height()), r);
  if (!path) return;
  const auto color = color::parse_or(edge_color, canvas::ColorF{1, 1, 1, 1});
  const double inner_w = std::max(rect.width() - 2 * inset, 0.0), inner_h = std::max(rect.height() - 2 * inset, 0.0);
  canvas.save();
  if (!shadow || !canvas::draw_shadowed_shape(canvas, float(rect.x()), float(rect.y()), float(rect.width()),
                                              float(rect.height()), *shadow, color, r)) {
    canvas.shadow = shadow;
    canvas.fill_path(*path, color);
    canvas.shadow.reset();
  }
  if (r > inset) {
    // The ring and the image first on a canvas of their own, then clipped as one.
    auto layer = RasterCanvas::create(std::uint32_t(std::max(1.0, std::ceil(rect.width()))),
                                      std::uint32_t(std::max(1.0, std::ceil(rect.height()))));
    if (layer) {
      QImage& pixels = const_cast<QImage&>(layer->pixmap());
      pixels.fill(QColor::fromRgbF(color.r, color.g, color.b, color.a));
      layer->draw_image(image, inset, inset, float(inner_w), float(inner_h));
      canvas.clip_path(*path, canvas::FillRule::NonZero);
      canvas.draw_image(layer->pixmap(), float(rect.x()), float(rect.y()), float(layer->width()),
                        float(layer->height()));
      canvas.restore();
      return;
    }
  }
  canvas.clip_path(*path, canvas::FillRule::NonZero);
  canvas.draw_image(image, float(rect.x() + inset), float(rect.y() + inset), float(inner_w), float(inner_h));
  canvas.restore();
}

void draw_background(RasterCanvas& canvas, const WallpaperSettings& settings, double width, double height) {
  if (settings.background_image) {
    if (auto pixmap = window::load_cached_pixmap(*settings.background_image)) {
      draw_image_covering(canvas, *pixmap, width, height);
      return;
    }
  }
  const QRectF area(0, 0, width, height);
  QPainterPath whole;
  whole.addRect(area);
  if (settings.gradient) {
    if (auto wallpaper = wallpaper_svg::find_builtin(settings.gradient->id)) {
      const auto w = std::int64_t(std::max(1.0, std::ceil(width))), h = std::int64_t(std::max(1.0, std::ceil(height)));
      if (auto rendered = wallpaper_svg::render_cached(wallpaper->id, wallpaper->svg, w, h)) {
        canvas.draw_image(*rendered, 0, 0, float(width), float(height));
        return;
      }
    }
    const auto& colors = settings.gradient->colors;
    canvas.fill_path(whole, colors.empty() ? kFallbackBackground : color::parse_or(colors.front(), kFallbackBackground));
    return;
  }
  canvas.fill_path(whole, kFallbackBackground);
}

void draw_blurred_background(RasterCanvas& canvas, const WallpaperSettings& settings, double width, double height) {
  const bool has_source = settings.gradient || settings.background_image;
  if (!has_source) return;
  if (!(settings.background_blur > 0)) {
    draw_background(canvas, settings, width, height);
    return;
  }
  const double sigma = settings.background_blur / 100 * 50;
  const double g = std::max(std::ceil(2 * sigma), 3.0 * blur::box_radius(float(sigma)));
  auto margin = RasterCanvas::create(std::uint32_t(std::ceil(width + 2 * g)), std::uint32_t(std::ceil(height + 2 * g)));
  if (margin) {
    margin->translate(float(g - 2 * sigma), float(g - 2 * sigma));
    draw_background(*margin, settings, width + 4 * sigma, height + 4 * sigma);
    QImage pixels = std::move(*margin).into_pixmap();
    blur::blur_region_rgba(std::span(pixels.bits(), std::size_t(pixels.sizeInBytes())), std::uint32_t(pixels.width()),
                           std::uint32_t(pixels.height()), float(sigma));
    canvas.draw_image(pixels, float(-g), float(-g), float(pixels.width()), float(pixels.height()));
    return;
  }
  draw_background(canvas, settings, width, height);
  QImage& pixels = const_cast<QImage&>(canvas.pixmap());
  blur::blur_image_rgba(std::span(pixels.bits(), std::size_t(pixels.sizeInBytes())), canvas.width(), canvas.height(),
                        float(sigma));
}

namespace {

window::BackdropCacheKey backdrop_key(const WallpaperSettings& s, std::uint32_t w, std::uint32_t h, double noise) {
  auto key = window::backdrop_key_of(s, w, h);
  key.noise = noise;
  return key;
}

void copy_into(RasterCanvas& canvas, const QImage& pixels) {
  QImage& target = const_cast<QImage&>(canvas.pixmap());
  std::memcpy(target.bits(), pixels.constBits(), std::size_t(std::min(target.sizeInBytes(), pixels.sizeInBytes())));
}

}  // namespace

void draw_backdrop(RasterCanvas& canvas, const WallpaperSettings& settings, double width, double height,
                   const PreparedBackdrop* prepared) {
  if (!settings.gradient && !settings.background_image) return;
  constexpr double kEpsilon = 1.0 / (1 << 23);
  const bool whole = std::abs(width - canvas.width()) < kEpsilon && std::abs(height - canvas.height()) < kEpsilon;
  if (prepared && prepared->image && canvas.is_plain() && whole &&
      prepared->key == backdrop_key(settings, canvas.width(), canvas.height(), settings.noise) &&
      prepared->image->size() == canvas.pixmap().size()) {
    copy_into(canvas, *prepared->image);
    return;
  }
  if (!canvas.is_plain() || !whole) {
    window::count_backdrop_render();
    draw_blurred_background(canvas, settings, width, height);
    gradient::apply_noise(canvas, float(width), float(height), float(settings.noise));
    return;
  }
  auto& cache = window::backdrop_cache();
  const auto full_key = backdrop_key(settings, canvas.width(), canvas.height(), settings.noise);
  if (auto hit = cache.find(full_key)) {
    copy_into(canvas, *hit);
    return;
  }
  const auto plain_key = backdrop_key(settings, canvas.width(), canvas.height(), 0);
  if (auto plain = cache.find(plain_key)) {
    copy_into(canvas, *plain);
  } else {
    window::count_backdrop_render();
    draw_blurred_background(canvas, settings, width, height);
    cache.insert(plain_key, std::make_shared<const QImage>(canvas.pixmap().copy()));
  }
  if (settings.noise > 0) {
    gradient::apply_noise(canvas, float(width), float(height), float(settings.noise));
    cache.insert(full_key, std::make_shared<const QImage>(canvas.pixmap().copy()));
  }
}

std::optional<QImage> compose_backdrop(const QImage& source, bool opaque, const WallpaperSettings& settings,
                                       std::optional<std::string> edge_color, bool layered, double scale,
                                       const PreparedBackdrop* prepared) {
  (void)opaque;  // the backdrop is drawn whole; the image covers it either way
  const double sw = source.width(), sh = source.height();
  const auto g = window::compose_outer_size(settings, layered, sw, sh, scale);
  auto canvas = RasterCanvas::create(canvas_side(g.width), canvas_side(g.height));
  if (!canvas) return source.copy();
  if (settings.inset > 0 && !edge_color) edge_color = edge_color_inside(source, {});
  if (settings.inset <= 0) edge_color.reset();
  const auto& style = settings.window_frame.style;
  draw_backdrop(*canvas, settings, canvas->width(), canvas->height(), prepared);
  const double x = round_half_away(g.image_x), y = round_half_away(g.image_y);
  if (window::names_frame_theme(style)) {
    const double inset = layered || settings.balance ? 0 : std::max(settings.inset, 0.0);
    std::optional<std::string_view> inset_color;
    if (edge_color) inset_color = *edge_color;
    window_frame::draw_window_frame_default(*canvas, style, window::shadow_params_scaled(settings.shadow, scale),
                                            inset_color, float(x - inset), float(y - inset), float(sw), float(sh),
                                            float(scale), float(inset), &source);
  } else if (edge_color) {
    draw_inset_image(*canvas, source, QRectF(x, y, sw, sh), window::shadow_params(settings.shadow), *edge_color,
                     float(std::max(settings.corners, 0.0)), float(settings.inset));
  } else {
    draw_rounded_image(*canvas, source, QRectF(x, y, sw, sh), window::shadow_params(settings.shadow), opaque,
                       float(std::max(settings.corners, 0.0)));
  }
  return std::move(*canvas).into_pixmap();
}

namespace {

// The layered and the framed compositions share their layout and loop.
std::optional<QImage> compose_around(const QImage& source, const WallpaperSettings& settings,
                                     std::optional<std::string> edge_color,
                                     const std::vector<editor::ImageLayer>& layers, Insets insets,
                                     const std::vector<editor::Annotation>& annotations, double scale, bool framed,
                                     const PreparedBackdrop* prepared) {
  const double inset = std::max(settings.inset, 0.0);
  const double spacing = std::max(settings.spacing, 0.0);
  const double bar = framed ? window::frame_bar_height(settings.window_frame.style, scale) : 0;
  const auto layout = framed ? window::layout_layers_offset(records_of(layers), source.width(), source.height(),
                                                            spacing, inset, bar)
                             : window::layout_layers(records_of(layers), source.width(), source.height(), spacing,
                                                     inset);
  const auto g = window::compose_outer_size(settings, true, layout.total_width, layout.total_height, scale);
  double ox = g.image_x, oy = g.image_y;
  if (framed && !layers.empty()) {
    ox += (round_half_away(g.width) - g.width) / 2;
    oy += (round_half_away(g.height) - g.height) / 2;
  }
  auto canvas = RasterCanvas::create(canvas_side(g.width), canvas_side(g.height));
  if (!canvas) return std::nullopt;
  draw_backdrop(*canvas, settings, canvas->width(), canvas->height(), prepared);
  const float radius = float(std::max(settings.corners, 0.0));
  const auto& style = settings.window_frame.style;
  auto draw_one = [&](const QImage& image, double x, double y, double w, double h, std::optional<std::string> color) {
    if (framed) {
      if (inset > 0 && !color) color = edge_color_inside(image, {});
      std::optional<std::string_view> inset_color;
      if (color && inset > 0) inset_color = *color;
      window_frame::draw_window_frame_default(*canvas, style, window::shadow_params_scaled(settings.shadow, scale),
                                              inset_color, float(x), float(y), float(w - 2 * inset),
                                              float(h - bar - 2 * inset), float(scale), float(inset), &image);
      return;
    }
    if (inset > 0) {
      const auto own = edge_color_inside(image, {});
      draw_inset_image(*canvas, image, QRectF(x, y, w, h), window::shadow_params(settings.shadow),
                       own.value_or("#ffffff"), radius, float(inset));
    } else {
      draw_rounded_image(*canvas, image, QRectF(x, y, w, h), window::shadow_params(settings.shadow), false, radius);
    }
  };
  draw_one(source, layout.base_x + ox, layout.base_y + oy, layout.base_width, layout.base_height, edge_color);
  for (const auto& placed : layout.layers) {
    const auto* layer = find_layer(layers, placed.id);
    if (!layer) continue;
    auto pixmap = window::load_cached_pixmap(layer->image_url);
    if (!pixmap) continue;
    draw_one(*pixmap, placed.x + ox, placed.y + oy, placed.width, placed.height, std::nullopt);
  }
  canvas->save();
  canvas->translate(float(layout.base_x + ox + inset - insets.left), float(layout.base_y + oy + inset + bar - insets.top));
  paint_annotations(*canvas, annotations, scale);
  canvas->restore();
  return std::move(*canvas).into_pixmap();
}

}  // namespace

std::optional<QImage> compose_layered(const QImage& source, const WallpaperSettings& settings,
                                      const std::vector<editor::ImageLayer>& layers, Insets insets,
                                      const std::vector<editor::Annotation>& annotations, double scale,
                                      const PreparedBackdrop* prepared) {
  return compose_around(source, settings, std::nullopt, layers, insets, annotations, scale, false, prepared);
}

std::optional<QImage> compose_framed(const QImage& source, const WallpaperSettings& settings,
                                     std::optional<std::string> edge_color,
                                     const std::vector<editor::ImageLayer>& layers, Insets insets,
                                     const std::vector<editor::Annotation>& annotations, double scale,
                                     const PreparedBackdrop* prepared) {
  return compose_around(source, settings, std::move(edge_color), layers, insets, annotations, scale, true, prepared);
}

namespace {

images::DecodedImage transparent_image(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t w = std::max(width, 1u), h = std::max(height, 1u);
  images::DecodedImage image{w, h, images::PixelLayout::Rgba8, {}};
  try {
    image.bytes.assign(std::size_t(w) * h * 4, 0);
  } catch (const std::bad_alloc&) {
    image = {1, 1, images::PixelLayout::Rgba8, {0, 0, 0, 0}};
  }
  return image;
}

images::DecodedImage finish(const QImage& pixmap, std::uint32_t width, std::uint32_t height) {
  auto rgba = window::pixmap_to_rgba(pixmap);
  return rgba ? std::move(*rgba) : transparent_image(width, height);
}

std::optional<QImage> crop_or_keep(const QImage& source, const std::optional<Insets>& insets) {
  if (!insets) return source;
  auto cropped = crop_to_insets(source, *insets);
  return cropped ? cropped : source;
}

}  // namespace

images::DecodedImage compose_image(const images::DecodedImage* screenshot, std::uint32_t width,
                                   std::uint32_t height, const std::vector<editor::Annotation>& annotations,
                                   double scale, const WallpaperSettings& settings,
                                   const std::vector<editor::ImageLayer>& layers,
                                   const PreparedBackdrop* prepared) {
  QImage source;
  bool opaque = false;
  if (screenshot) {
    auto converted = window::image_to_pixmap(*screenshot);
    if (!converted) return transparent_image(width, height);
    source = std::move(converted->pixmap);
    opaque = converted->opaque;
  } else {
    auto blank = new_pixmap(width, height);
    if (!blank) return transparent_image(width, height);
    source = std::move(*blank);
  }
  const std::optional<Insets> insets = settings.balance ? content_insets_of(source) : std::nullopt;
  const Insets offsets = insets.value_or(Insets{});
  const bool layered = !layers.empty();
  std::optional<std::string> edge_color;
  bool try_layered = false;
  if (layered) {
    if (window::uses_theme_frame_path(settings, true)) {
      if (auto framed = compose_framed(*crop_or_keep(source, insets), settings, edge_color, layers, offsets,
                                       annotations, scale, prepared)) {
        return finish(*framed, width, height);
      }
    }
    try_layered = true;
  } else {
    if (settings.inset > 0) edge_color = edge_color_inside(source, offsets);
    if (window::uses_theme_frame_path(settings, false)) {
      if (auto framed = compose_framed(*crop_or_keep(source, insets), settings, edge_color, layers, offsets,
                                       annotations, scale, prepared)) {
        return finish(*framed, width, height);
      }
    }
  }
  if (try_layered && window::wallpaper_frame_check(settings, true)) {
    if (auto composed = compose_layered(*crop_or_keep(source, insets), settings, layers, offsets, annotations, scale,
                                         prepared)) {
      return finish(*composed, width, height);
    }
  }

  // The single path.
  const bool deferred = screenshot && window::needs_frame_layer(settings, layers.size());
  if (!deferred && !annotations.empty()) {
    RasterCanvas canvas = RasterCanvas::from_pixmap(std::move(source));
    paint_annotations(canvas, annotations, scale);
    source = std::move(canvas).into_pixmap();
    opaque = false;
  }
  if (layered) {
    const auto layout = window::layout_layers_no_inset(records_of(layers), source.width(), source.height(),
                                                       std::max(settings.spacing, 0.0));
    if (auto canvas = RasterCanvas::create(canvas_side(layout.total_width), canvas_side(layout.total_height))) {
      canvas->draw_image(source, float(layout.base_x), float(layout.base_y), float(source.width()),
                         float(source.height()));
      for (const auto& placed : layout.layers) {
        const auto* layer = find_layer(layers, placed.id);
        if (!layer) continue;
        if (auto pixmap = window::load_cached_pixmap(layer->image_url)) {
          canvas->draw_image(*pixmap, float(placed.x), float(placed.y), float(placed.width), float(placed.height));
        }
      }
      source = std::move(*canvas).into_pixmap();
      opaque = false;
    }
  }
  if (window::has_backdrop(settings, layered)) {
    const QImage base = *crop_or_keep(source, insets);
    auto composed = compose_backdrop(base, opaque, settings, edge_color, layered, scale, prepared);
    if (!composed) return finish(source, width, height);
    if (deferred) {
      const auto g = window::compose_outer_size(settings, false, base.width(), base.height(), scale);
      const double bar = window::frame_bar_height(settings.window_frame.style, scale);
      RasterCanvas canvas = RasterCanvas::from_pixmap(std::move(*composed));
      canvas.translate(float(round_half_away(g.image_x) - offsets.left),
                       float(round_half_away(g.image_y) + bar - offsets.top));
      paint_annotations(canvas, annotations, scale);
      return finish(std::move(canvas).into_pixmap(), width, height);
    }
    return finish(*composed, width, height);
  }
  return finish(source, width, height);
}

}  // namespace marvokel::exporting
