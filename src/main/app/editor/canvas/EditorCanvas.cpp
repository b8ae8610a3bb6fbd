#include "app/editor/canvas/EditorCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/editor/canvas/BoxShadow.h"
#include "app/editor/canvas/CropOverlay.h"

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

QSizeF EditorCanvas::content_size() const {
  const double zoom = state_.zoom;
  return QSizeF(std::max(0.0, double(state_.image_width) * zoom), std::max(0.0, double(state_.image_height) * zoom));
}

QPointF EditorCanvas::content_origin() const {
  const QSizeF content = content_size();
  return QPointF((view_->width() - content.width()) / 2, (view_->height() - content.height()) / 2);
}

QRectF EditorCanvas::image_box() const { return QRectF(content_origin(), content_size()); }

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
  image_bounds_ = QRectF(view_->mapTo(view_->window(), box.topLeft()), box.size());
  paint_box_shadows(painter, box, 0, medium_shadow());
  paint_image_box(painter, box);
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

void EditorCanvas::paint_overlay_layer(QPainter& painter, QRectF box) {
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
