#pragma once

#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "app/editor/annotations/Annotation.h"
#include "app/editor/preview_raster/ContentHash.h"
#include "app/editor/preview_raster/LayerItem.h"
#include "app/render/RasterCanvas.h"

// What the preview raster needs of an annotation, in one place.
namespace marvokel::preview_raster {

enum class AnnotationKind : std::uint8_t {
  pen = 1,
  highlight = 2,
  rectangle = 3,
  circle = 4,
  line = 5,
  arrow = 6,
  text = 7,
  number = 8,
  redaction = 9,
};

// The fields the window painters read, whatever the kind; fields a kind
// lacks keep their defaults.
struct AnnotationView {
  AnnotationKind kind = AnnotationKind::pen;
  std::vector<double> points;  // pen, highlight, line, arrow
  double x = 0, y = 0, width = 0, height = 0, radius = 0;
  double stroke_width = 0;
  double opacity = 1;
  double rotation = 0;  // degrees
  std::string stroke;   // outline / ink colour
  std::optional<std::string> fill;
  std::string style;  // redaction style
  QRectF text_box;    // text: the box of Annotation::text_size
  double badge_radius = 0;  // number
  std::optional<QPointF> arrow_control;  // arrow: the bend's control point
  bool double_headed = false;            // arrow
  std::vector<QPointF> pen_outline;      // pen: its filled outline
  std::vector<QPointF> highlight_band;   // highlight: its band polygon
};

AnnotationView view_of(const editor::Annotation& annotation);

AnnotationKind kind_of(const editor::Annotation& annotation);
const std::string& id_of(const editor::Annotation& annotation);
// The style of a redaction; empty for other kinds.
std::string_view redaction_style(const editor::Annotation& annotation);
bool is_sampler(const editor::Annotation& annotation);  // "blur" or "pixelate" redaction
bool is_blackout(const editor::Annotation& annotation);
// Highlight, rectangle, circle, redaction.
bool is_filled_kind(const editor::Annotation& annotation);

// Every field, numbers as their bit patterns.
void hash_annotation(ContentHasher& hasher, const editor::Annotation& annotation);
// The fields relative to the origin point, lengths rounded to 1/1024; the
// id and the position itself stay out.
void hash_annotation_relative(ContentHasher& hasher, const editor::Annotation& annotation);

// The plain box (min x, min y)-(max x, max y).
QRectF annotation_bounds(const editor::Annotation& annotation);
QPointF annotation_origin(const editor::Annotation& annotation);
editor::Annotation moved_by(const editor::Annotation& annotation, double dx, double dy);
// The redaction's rectangle, normalised.
QRectF redaction_rect(const editor::Annotation& annotation);

// The box a raster of the annotation must cover at scale s.
QRectF raster_bounds(const editor::Annotation& annotation, double image_scale, double s);

// Draws one layer item: `Draw` as the annotation rasteriser draws it at the
// image scale, `BlackoutCover` as the redaction's black rounded rectangle.
void paint_annotation_pass(canvas::RasterCanvas& canvas, LayerItemKind kind, const editor::Annotation& annotation,
                           double image_scale);
// A highlight as a plain band (no multiply), under the canvas alpha times
// its opacity.
void draw_plain_highlight(canvas::RasterCanvas& canvas, const editor::Annotation& annotation);
// The rasteriser's shape, a highlight drawn as a plain band.
void draw_single(canvas::RasterCanvas& canvas, const editor::Annotation& annotation);

}  // namespace marvokel::preview_raster
