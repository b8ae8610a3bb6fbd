#include "app/editor/canvas/EditorCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QLinearGradient>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/editor/canvas/BoxShadow.h"
#include "app/editor/canvas/CanvasAnnotations.h"
#include "app/editor/canvas/CropOverlay.h"
#include "app/editor/preview_raster/PaintPreview.h"

namespace marvokel::editor {

// The scroll area's content: as large as the view or the content at the
// zoom, whichever is larger, so the content is centred while smaller than the
// view and scrolls when larger.
class StageView : public QWidget {
 public:
  explicit StageView(EditorCanvas& canvas) : QWidget(nullptr), canvas_(canvas) {
    setObjectName(QStringLiteral("editor-stage-content"));
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    canvas_.paint_stage(painter);
  }
  void mousePressEvent(QMouseEvent* event) override {
    click_count_ = 1;
    canvas_.pointer(canvas_.pointer_.down, to_event(*event));
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    click_count_ = 2;
    canvas_.pointer(canvas_.pointer_.down, to_event(*event));
  }
  void mouseMoveEvent(QMouseEvent* event) override { canvas_.pointer(canvas_.pointer_.move, to_event(*event)); }
  void mouseReleaseEvent(QMouseEvent* event) override { canvas_.pointer(canvas_.pointer_.up, to_event(*event)); }

 private:
  CanvasPointerEvent to_event(const QMouseEvent& event) const {
    return CanvasPointerEvent{mapTo(window(), event.position()), event.button(), event.modifiers(), click_count_};
  }

  EditorCanvas& canvas_;
  int click_count_ = 1;
};

EditorCanvas::EditorCanvas(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("editor-stage"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(false);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setFocusPolicy(Qt::StrongFocus);
  view_ = new StageView(*this);
  setWidget(view_);
  relayout();
}

EditorCanvas::~EditorCanvas() = default;

QWidget* EditorCanvas::stage() const { return view_; }

void EditorCanvas::set_state(EditorCanvasState state) {
  state_ = std::move(state);
  relayout();
  view_->update();
}

void EditorCanvas::set_colors(const CanvasColors& colors) {
  if (colors == colors_) return;
  colors_ = colors;
  view_->update();
}

void EditorCanvas::set_overlay(QWidget* overlay, QPointF offset) {
  if (overlay_ && overlay_ != overlay) overlay_->hide();
  overlay_ = overlay;
  overlay_offset_ = offset;
  if (overlay_) {
    overlay_->setParent(view_);
    overlay_->show();
    overlay_->raise();
  }
  relayout();
}

void EditorCanvas::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  relayout();
}

std::optional<StageLayout> EditorCanvas::stage_layout_now() const {
  return stage_layout(state_.wallpaper, state_.layers, state_.image_width, state_.image_height, state_.image_scale,
                      state_.balance_margins);
}

QSizeF EditorCanvas::content_size() const {
  const double zoom = state_.zoom;
  if (const auto layout = stage_layout_now()) return QSizeF(layout->width * zoom, layout->height * zoom);
  return QSizeF(std::max(0.0, double(state_.image_width) * zoom), std::max(0.0, double(state_.image_height) * zoom));
}

QPointF EditorCanvas::content_origin() const {
  const QSizeF content = content_size();
  return QPointF((view_->width() - content.width()) / 2, (view_->height() - content.height()) / 2);
}

QRectF EditorCanvas::image_box() const {
  const double zoom = state_.zoom;
  const QSizeF image(std::max(0.0, double(state_.image_width) * zoom), std::max(0.0, double(state_.image_height) * zoom));
  if (const auto layout = stage_layout_now()) {
    return QRectF(content_origin() + QPointF(layout->source_x * zoom, layout->source_y * zoom), image);
  }
  return QRectF(content_origin(), image);
}

void EditorCanvas::relayout() {
  if (!view_) return;
  const QSizeF content = content_size();
  const QSize viewport_size = viewport()->size();
  view_->resize(std::max(viewport_size.width(), int(std::ceil(content.width()))),
                std::max(viewport_size.height(), int(std::ceil(content.height()))));
  if (overlay_) overlay_->move((image_box().topLeft() + overlay_offset_).toPoint());
}

void EditorCanvas::pointer(const std::function<void(const CanvasPointerEvent&)>& handler,
                           const CanvasPointerEvent& event) {
  if (handler) handler(event);
}

void EditorCanvas::paint_stage(QPainter& painter) {
  painter.fillRect(view_->rect(), colors_.stage);
  const QRectF box = image_box();
  const QRectF bounds(view_->mapTo(view_->window(), box.topLeft()), box.size());
  if (image_bounds_ != bounds) {
    image_bounds_ = bounds;
    if (bounds_recorder_) bounds_recorder_(bounds);
  }
  if (const auto layout = stage_layout_now()) {
    paint_backdrop(painter, QRectF(content_origin(), content_size()), *layout);
  } else {
    paint_box_shadows(painter, box, 0, medium_shadow());
    paint_image_box(painter, box);
  }
  paint_annotations(painter, box);
  paint_overlay_layer(painter, box);
  if (state_.crop.active) {
    painter.save();
    painter.translate(box.topLeft());
    paint_crop_overlay(painter, crop_overlay_layout(0, 0, box.width(), box.height(), state_.zoom,
                                                    QRectF(state_.crop.x, state_.crop.y, state_.crop.width,
                                                           state_.crop.height)));
    painter.restore();
  }
}

void EditorCanvas::paint_image_box(QPainter& painter, QRectF box) {
  painter.fillRect(box, colors_.stage);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (!state_.image_tiles.empty()) {
    image_tiles::paint_tiles(painter, state_.image_tiles, QSizeF(state_.image_width, state_.image_height), box);
  } else if (state_.image) {
    painter.drawImage(box, state_.image->pixels);
  }
  painter.restore();
}

namespace {

// The fill shown behind the image until the composed stage arrives: the
// gradient's colours, or the stage colour for pictures.
void paint_backdrop_fill(QPainter& painter, QRectF stage, const project::WallpaperSettings& wallpaper,
                         const QColor& fallback) {
  const auto* gradient = wallpaper.gradient ? &*wallpaper.gradient : nullptr;
  if (gradient && gradient->colors.size() == 1) {
    painter.fillRect(stage, QColor(QString::fromStdString(gradient->colors.front())));
    return;
  }
  if (gradient && gradient->colors.size() >= 2) {
    // CSS angles: 0 points up, 90 to the right.
    const double radians = gradient->angle * M_PI / 180;
    const QPointF centre = stage.center();
    const double half = (std::abs(stage.width() * std::sin(radians)) + std::abs(stage.height() * std::cos(radians))) / 2;
    const QPointF direction(std::sin(radians) * half, -std::cos(radians) * half);
    QLinearGradient fill(centre - direction, centre + direction);
    fill.setColorAt(0, QColor(QString::fromStdString(gradient->colors.front())));
    fill.setColorAt(1, QColor(QString::fromStdString(gradient->colors.back())));
    painter.fillRect(stage, fill);
    return;
  }
  painter.fillRect(stage, fallback);
}

// An earlier stage's backdrop over this stage: a picture keeps its shape and
// covers the stage, cut evenly on the long side; a gradient is stretched.
void paint_backdrop_stand_in(QPainter& painter, QRectF stage, const QImage& backdrop, bool picture) {
  QRectF source(backdrop.rect());
  if (picture && stage.width() > 0 && stage.height() > 0) {
    const double aspect = stage.width() / stage.height();
    if (source.width() / source.height() > aspect) {
      const double width = source.height() * aspect;
      source = QRectF(source.x() + (source.width() - width) / 2, source.y(), width, source.height());
    } else {
      const double height = source.width() / aspect;
      source = QRectF(source.x(), source.y() + (source.height() - height) / 2, source.width(), height);
    }
  }
  painter.drawImage(stage, backdrop, source);
}

}  // namespace

void EditorCanvas::paint_backdrop(QPainter& painter, QRectF stage_rect, const StageLayout& layout) {
  const double zoom = state_.zoom;
  paint_box_shadows(painter, stage_rect, 0, medium_shadow());
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const QSizeF stage_size(layout.width, layout.height);
  if (state_.stage_raster) {
    painter.drawImage(stage_rect, state_.stage_raster->pixels);
  } else if (!state_.backdrop_tiles.empty()) {
    image_tiles::paint_tiles(painter, state_.backdrop_tiles, stage_size, stage_rect);
  } else if (state_.layered_stage && !state_.stage_tiles.empty()) {
    image_tiles::paint_tiles(painter, state_.stage_tiles, stage_size, stage_rect);
  } else if (state_.backdrop_stand_in && !state_.backdrop_stand_in->isNull()) {
    paint_backdrop_stand_in(painter, stage_rect, *state_.backdrop_stand_in, state_.backdrop_stand_in_picture);
  } else if (state_.backdrop_solid) {
    painter.fillRect(stage_rect, *state_.backdrop_solid);
  } else {
    paint_backdrop_fill(painter, stage_rect, state_.wallpaper, colors_.stage);
  }
  if (!state_.layered_stage) {
    // The composed stage is on its way: the image over the fill meanwhile.
    const QRectF visible(stage_rect.x() + layout.image_x * zoom, stage_rect.y() + layout.image_y * zoom,
                         layout.visible_width * zoom, layout.visible_height * zoom);
    painter.setClipRect(visible);
    const QRectF box(stage_rect.x() + layout.source_x * zoom, stage_rect.y() + layout.source_y * zoom,
                     double(state_.image_width) * zoom, double(state_.image_height) * zoom);
    if (!state_.image_tiles.empty()) {
      image_tiles::paint_tiles(painter, state_.image_tiles, QSizeF(state_.image_width, state_.image_height), box);
    } else if (state_.image) {
      painter.drawImage(box, state_.image->pixels);
    }
    // The stage's pieces over the image's corners round it off.
    painter.setClipping(false);
    image_tiles::paint_tiles(painter, state_.stage_tiles, stage_size, stage_rect);
  }
  painter.restore();
}

namespace {

std::array<std::uint8_t, 3> rgb8(const QColor& color) {
  const auto channel = [](float c) { return std::uint8_t(std::clamp(std::lround(c * 255), 0L, 255L)); };
  return {channel(color.redF()), channel(color.greenF()), channel(color.blueF())};
}

}  // namespace

void EditorCanvas::paint_annotations(QPainter& painter, QRectF box) {
  preview_raster::PreviewPaintInput input;
  input.selection = colors_.selection;
  input.selection.setAlphaF(colors_.selection.alphaF() * 0.8f);
  input.stage_rgb = rgb8(colors_.stage);
  // Without a backdrop the image box sits on the stage colour.
  input.box_rgb = rgb8(colors_.stage);
  input.raster_flag = false;
  if (const auto layout = stage_layout_now()) {
    input.backdrop = true;
    input.raster_flag = true;
    input.image_position = QPointF(layout->source_x, layout->source_y);
    input.source_offset = QPointF(layout->source_x, layout->source_y);
    input.outer_size = QSizeF(layout->width, layout->height);
  }
  input.origin = box.topLeft();
  input.device_scale = view_->devicePixelRatioF();
  painter.save();
  preview_raster::paint_preview(painter, state_, input);
  painter.restore();
}

void EditorCanvas::paint_overlay_layer(QPainter& painter, QRectF box) {
  paint_canvas_handles(painter, state_, box.topLeft(), colors_);
  paint_selection_outlines(painter, state_, box.topLeft(), colors_.selection);
  if (!state_.marquee) return;
  const double zoom = state_.zoom;
  const QRectF& m = *state_.marquee;
  const QRectF rect(box.x() + m.x() * zoom, box.y() + m.y() * zoom, m.width() * zoom, m.height() * zoom);
  QColor fill = colors_.selection;
  fill.setAlphaF(colors_.selection.alphaF() / 10);
  painter.save();
  painter.fillRect(rect, fill);
  painter.setPen(QPen(colors_.selection, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
  painter.restore();
}

}  // namespace marvokel::editor
