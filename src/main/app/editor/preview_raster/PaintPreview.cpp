#include "app/editor/preview_raster/PaintPreview.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/editor/export/CompositionGeometry.h"
#include "app/editor/canvas/EditorCanvasState.h"
#include "app/editor/preview_raster/PreviewAnnotation.h"
#include "app/editor/preview_raster/PreviewCaches.h"
#include "app/editor/preview_raster/Rasterisers.h"
#include "app/editor/preview_raster/WindowPainters.h"
#include "app/util/Rounding.h"

namespace marvokel::preview_raster {

namespace {

std::uint32_t saturating_u32(double v) {
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 4294967295u : std::uint32_t(v);
}

void paint_layer(QPainter& painter, const std::optional<PreviewLayer>& layer, const WindowMapping& m) {
  if (!layer || !layer->image) return;
  const QRectF target(m.origin.x() + layer->x * m.zoom, m.origin.y() + layer->y * m.zoom, layer->width * m.zoom,
                      layer->height * m.zoom);
  painter.drawImage(target, layer->image->pixels);
}

// Everything one frame's plan needs.
struct Frame {
  QPainter& painter;
  const editor::EditorCanvasState& state;
  const PreviewPaintInput& input;
  RasterContext context;
  QRectF clip;
  std::optional<std::uint64_t> base_id;
  double raster_scale;
  WindowMapping mapping;
};

void paint_group(Frame& f, const LayerItems& items, std::uint8_t pass, bool above) {
  paint_layer(f.painter, group_layer(items, f.base_id, pass, above, f.context, f.clip), f.mapping);
}

void paint_sampled(Frame& f, const editor::Annotation& a, std::optional<std::uint8_t> beneath, bool live) {
  paint_layer(f.painter, sampled_layer(a, f.base_id, beneath, f.context, f.raster_scale, live), f.mapping);
}

void selected_painter(Frame& f, const editor::Annotation& a, std::optional<std::uint8_t> beneath, bool live) {
  const AnnotationKind kind = kind_of(a);
  if (is_blackout(a)) {
    paint_blackout_quad(f.painter, a, f.mapping);
  } else if (live && (kind == AnnotationKind::circle || kind == AnnotationKind::line || kind == AnnotationKind::arrow)) {
    paint_vector_shape(f.painter, a, f.mapping);
  } else if (live && kind == AnnotationKind::rectangle) {
    paint_in_progress_rectangle(f.painter, a, f.mapping);
  } else if ((kind == AnnotationKind::highlight && !live) || is_sampler(a)) {
    paint_sampled(f, a, beneath, live);
  } else {
    paint_layer(f.painter, single_raster(a, f.raster_scale), f.mapping);
  }
}

void selection_plan(Frame& f, const LayerItems& visible, const std::string& selected) {
  const bool interacting = f.state.moving || f.state.resizing;
  LayerItems below, above;
  const editor::Annotation* a = nullptr;
  for (const auto& item : visible) {
    if (id_of(*item.annotation) == selected) {
      if (!a) a = item.annotation;
      continue;
    }
    (a ? above : below).push_back(item);
  }
  if (!interacting && std::ranges::any_of(above, [](const LayerItem& item) {
        return item.kind == LayerItemKind::Draw && is_sampler(*item.annotation);
      })) {
    paint_group(f, visible, 0, false);
    if (a) paint_selection_decoration(f.painter, *a, f.input.selection, false, f.raster_scale, f.mapping);
    return;
  }
  paint_group(f, below, 1, false);
  if (a && !is_filled_kind(*a)) paint_selection_halo(f.painter, *a, f.input.selection, f.state.moving,
                                                     f.raster_scale, f.mapping);
  const std::optional<std::uint8_t> beneath = below.empty() ? std::nullopt : std::optional<std::uint8_t>(1);
  if (a) selected_painter(f, *a, beneath, interacting);
  paint_group(f, above, 2, true);
  if (interacting) {
    for (const auto& item : above) {
      if (item.kind == LayerItemKind::Draw && is_sampler(*item.annotation)) paint_sampled(f, *item.annotation, beneath, true);
    }
  }
  if (a && is_filled_kind(*a)) {
    paint_selection_decoration(f.painter, *a, f.input.selection, f.state.moving, f.raster_scale, f.mapping);
  }
}

void paint_in_progress(Frame& f, const LayerItems& visible) {
  if (!f.state.in_progress) return;
  const editor::Annotation& a = *f.state.in_progress;
  if (f.state.edited_text_id && id_of(a) == *f.state.edited_text_id) return;
  const AnnotationKind kind = kind_of(a);
  if (kind == AnnotationKind::redaction) {
    const QRectF r = redaction_rect(a);
    if (r.width() == 0 || r.height() == 0) return;
  }
  switch (kind) {
    case AnnotationKind::pen:
    case AnnotationKind::highlight:
      paint_in_progress_stroke(f.painter, a, f.mapping);
      break;
    case AnnotationKind::rectangle:
      paint_in_progress_rectangle(f.painter, a, f.mapping);
      break;
    case AnnotationKind::circle:
    case AnnotationKind::line:
    case AnnotationKind::arrow:
      paint_vector_shape(f.painter, a, f.mapping);
      break;
    case AnnotationKind::text:
    case AnnotationKind::number:
      paint_layer(f.painter, single_raster(a, f.raster_scale), f.mapping);
      break;
    case AnnotationKind::redaction:
      if (is_blackout(a)) {
        paint_blackout_quad(f.painter, a, f.mapping);
      } else {
        const bool one_selected = f.state.selected_ids.size() == 1;
        const std::optional<std::uint8_t> beneath =
            visible.empty() || one_selected ? std::nullopt : std::optional<std::uint8_t>(0);
        const auto layer = sampled_layer(a, f.base_id, beneath, f.context, f.raster_scale, true);
        if (layer) {
          paint_layer(f.painter, layer, f.mapping);
        } else {
          paint_vector_shape(f.painter, a, f.mapping);  // the translucent stand-in
        }
      }
      break;
  }
  if (kind == AnnotationKind::redaction) paint_redaction_outline(f.painter, a, f.input.selection, f.mapping);
}

// A redaction other than "blackout" reaching outside the image.
bool redaction_outside(const editor::EditorCanvasState& state) {
  const QRectF image(0, 0, state.image_width, state.image_height);
  const auto outside = [&](const editor::Annotation& a) {
    if (kind_of(a) != AnnotationKind::redaction || is_blackout(a)) return false;
    const QRectF r = redaction_rect(a);
    return r.left() < image.left() || r.top() < image.top() || r.right() > image.right() ||
           r.bottom() > image.bottom();
  };
  return std::ranges::any_of(state.annotations, outside) || (state.in_progress && outside(*state.in_progress));
}

}  // namespace

void paint_preview(QPainter& painter, const editor::EditorCanvasState& state, const PreviewPaintInput& input) {
  ++paint_counter();
  const double r = double(state.zoom) * input.device_scale;

  // Where the image sits in the stage.
  QPointF position;
  QPointF source_offset;
  if (state.layered_stage) {
    position = input.image_position;
    source_offset = input.source_offset;
  } else if (input.backdrop) {
    position = input.image_position;
  }

  // The stage and what stands in for it beneath the annotations.
  ui_image::SharedUiImage backdrop_image;
  QSizeF stage_size(state.image_width, state.image_height);
  if (input.raster_flag && (state.frame_layer_image || state.stage_raster)) {
    backdrop_image = state.frame_layer_image ? state.frame_layer_image : state.stage_raster;
    stage_size = QSizeF(backdrop_image->width(), backdrop_image->height());
  } else if (input.backdrop || state.layered_stage) {
    stage_size = QSizeF(round_half_away(input.outer_size.width()), round_half_away(input.outer_size.height()));
  }
  const bool staged = input.backdrop || state.layered_stage;
  const QRectF clip = staged ? QRectF(-position.x(), -position.y(), stage_size.width(), stage_size.height())
                             : QRectF(0, 0, state.image_width, state.image_height);

  RasterContext context;
  if (state.layered_stage && state.stage_raster) {
    context.source.image = state.stage_raster;
    context.source.offset_x = source_offset.x();
    context.source.offset_y = source_offset.y();
  } else {
    // A stage delivered as tiles is never sampled whole: redactions read
    // the screenshot beneath them.
    context.source.image = state.image;
  }
  if (context.source.image) {
    context.source.width = std::uint32_t(context.source.image->width());
    context.source.height = std::uint32_t(context.source.image->height());
  } else {
    context.source.width = saturating_u32(state.image_width);
    context.source.height = saturating_u32(state.image_height);
  }
  if (backdrop_image) {
    context.backdrop = RasterSource{backdrop_image, std::uint32_t(backdrop_image->width()),
                                    std::uint32_t(backdrop_image->height()), position.x(), position.y()};
  }
  context.frame_layer = backdrop_image && input.needs_frame_layer;
  if (state.frame_layer_image && input.raster_flag) {
    context.stage_tiles = StageTilesContext{state.stage_tiles, std::int64_t(position.x()),
                                            std::int64_t(position.y()), saturating_u32(stage_size.width()),
                                            saturating_u32(stage_size.height())};
  }
  if (state.layered_stage) {
    context.background = input.stage_rgb;
  } else if (!(state.image_opaque && !state.frame_layer_image && !context.frame_layer && !redaction_outside(state))) {
    context.background = backdrop_image ? input.stage_rgb : input.box_rgb;
  }
  context.image_scale = state.image_scale;
  context.rounding = state.layered_stage;
  context.stroke_frame = input.stroke_frame;

  LayerItems visible;
  for (const auto& a : state.annotations) {
    if (state.edited_text_id && id_of(a) == *state.edited_text_id) continue;
    visible.push_back(LayerItem{LayerItemKind::Draw, &a});
    if (is_blackout(a)) visible.push_back(LayerItem{LayerItemKind::BlackoutCover, &a});
  }

  Frame frame{painter, state, input, std::move(context), clip,
              state.image ? std::optional<std::uint64_t>(state.image->id) : std::nullopt, r,
              WindowMapping{input.origin, state.zoom}};
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const bool interacting = state.moving || state.resizing;
  if (state.selected_ids.size() == 1) {
    selection_plan(frame, visible, state.selected_ids.front());
  } else if (state.selected_ids.size() >= 2 && interacting) {
    LayerItems others;
    std::vector<const editor::Annotation*> selected;
    for (const auto& item : visible) {
      const bool is_selected = std::ranges::find(state.selected_ids, id_of(*item.annotation)) != state.selected_ids.end();
      if (!is_selected) {
        others.push_back(item);
      } else if (item.kind == LayerItemKind::Draw) {
        selected.push_back(item.annotation);
      }
    }
    paint_group(frame, others, 1, false);
    const std::optional<std::uint8_t> beneath = others.empty() ? std::nullopt : std::optional<std::uint8_t>(1);
    for (const auto* a : selected) selected_painter(frame, *a, beneath, true);
  } else {
    paint_group(frame, visible, 0, false);
  }
  paint_in_progress(frame, visible);
  painter.restore();

  evict_stale_entries();
  release_retired_images();
}

}  // namespace marvokel::preview_raster
