#include "app/editor/window/EditorViews.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/editor/canvas/EditorCanvas.h"
#include "app/editor/canvas/StageLayout.h"
#include "app/editor/export/BackdropImages.h"
#include "app/editor/export/CompositionGeometry.h"
#include "app/editor/window/BackgroundTasks.h"
#include "app/editor/window/StageRaster.h"
#include "app/editor/text_input/InlineTextInput.h"
#include "app/editor/text_input/InlineTextState.h"
#include "app/editor/window/EditorWindow.h"
#include "app/ui/icon/Icon.h"

namespace marvokel::editor {
namespace {

constexpr float kZoomStep = 0.1f;
constexpr int kButtonIconSize = 14;

struct EdgeButton {
  AttachEdge edge;
  const char* name;
};
constexpr EdgeButton kEdgeButtons[4] = {
    {AttachEdge::Top, "top"}, {AttachEdge::Bottom, "bottom"}, {AttachEdge::Left, "left"}, {AttachEdge::Right, "right"}};

QToolButton* tool_button(const QString& id, const QString& text, const QString& tooltip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(id);
  button->setText(text);
  button->setToolTip(tooltip);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// The icon's name, kept on the button to tint it again.
constexpr const char* kIconNameProperty = "marvokel-icon-name";

void tint_icon(QToolButton* button) {
  const QByteArray name = button->property(kIconNameProperty).toByteArray();
  button->setIcon(icon::tinted_icon(std::string_view(name.constData(), std::size_t(name.size())), kButtonIconSize,
                                    button->palette().color(QPalette::ButtonText)));
}

// A button showing one of the app's line icons in its own text colour.
QToolButton* icon_button(const QString& id, std::string_view icon_name, const QString& tooltip, QWidget* parent) {
  auto* button = tool_button(id, QString(), tooltip, parent);
  button->setProperty(kIconNameProperty, QByteArray(icon_name.data(), qsizetype(icon_name.size())));
  tint_icon(button);
  button->setIconSize(QSize(kButtonIconSize, kButtonIconSize));
  return button;
}

void style_edge_marker(QWidget* marker) {
  QColor accent = marker->palette().color(QPalette::Highlight);
  accent.setAlpha(90);
  marker->setStyleSheet(QStringLiteral("#attach-edge-marker { background: %1; border: 2px solid %2; border-radius: 8px; }")
                            .arg(accent.name(QColor::HexArgb), accent.name(QColor::HexRgb)));
}

QColor css_color(const std::string& text, QColor fallback) {
  const QColor color(QString::fromStdString(text));
  return color.isValid() ? color : fallback;
}

// Re-renders the window when the canvas area changes size: the fit rule and
// the overlay positions depend on it, and it is laid out after the window.
class AreaResizeWatch : public QObject {
 public:
  AreaResizeWatch(EditorWindow& window, QWidget* area) : QObject(area), window_(window) { area->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) window_.render();
    return QObject::eventFilter(watched, event);
  }

 private:
  EditorWindow& window_;
};

}  // namespace

EditorViews::EditorViews(EditorWindow& window, QWidget* area) : window_(window) {
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  canvas_ = new EditorCanvas(area);
  layout->addWidget(canvas_);
  canvas_->set_pointer_handlers(CanvasPointerHandlers{
      [this](const CanvasPointerEvent& e) {
        if (e.button != Qt::LeftButton) return;
        window_.on_modifiers_changed(e.modifiers.testFlag(Qt::ControlModifier));
        window_.on_pointer_down(e.window_point, e.click_count, e.modifiers.testFlag(Qt::ShiftModifier));
      },
      [this](const CanvasPointerEvent& e) { window_.on_pointer_move(e.window_point, e.modifiers.testFlag(Qt::ShiftModifier)); },
      [this](const CanvasPointerEvent& e) {
        if (e.button != Qt::LeftButton) return;
        window_.on_pointer_up(e.window_point, e.modifiers.testFlag(Qt::ShiftModifier));
      },
  });
  canvas_->set_bounds_recorder([this](QRectF bounds) { window_.record_canvas_bounds(bounds); });
  build_zoom_control(area);
  build_edge_buttons(area);
  new AreaResizeWatch(window, area);
}

EditorViews::~EditorViews() = default;

void EditorViews::build_zoom_control(QWidget* area) {
  auto* control = new QWidget(area);
  control->setObjectName(QStringLiteral("zoom-control"));
  auto* row = new QHBoxLayout(control);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(2);
  auto* out = icon_button(QStringLiteral("zoom-out"), "minus", QStringLiteral("Zoom Out"), control);
  auto* reset = tool_button(QStringLiteral("zoom-reset"), QString(), QStringLiteral("Reset Zoom"), control);
  auto* in = icon_button(QStringLiteral("zoom-in"), "plus", QStringLiteral("Zoom In"), control);
  row->addWidget(out);
  row->addWidget(reset);
  row->addWidget(in);
  QObject::connect(out, &QToolButton::clicked, control, [this] { window_.set_zoom(window_.state().zoom - kZoomStep); });
  QObject::connect(reset, &QToolButton::clicked, control, [this] { window_.set_zoom(1.0f); });
  QObject::connect(in, &QToolButton::clicked, control, [this] { window_.set_zoom(window_.state().zoom + kZoomStep); });
  zoom_control_ = control;
}

void EditorViews::build_edge_buttons(QWidget* area) {
  for (int i = 0; i < 4; ++i) {
    const auto& spec = kEdgeButtons[i];
    auto* button = icon_button(QStringLiteral("capture-edge-%1").arg(spec.name), "camera",
                               QStringLiteral("Capture and attach at the %1 edge").arg(spec.name), area);
    button->hide();
    QObject::connect(button, &QToolButton::clicked, button, [this, edge = spec.edge] {
      window_.start_edge_capture(edge);
    });
    edge_buttons_[i] = button;
  }
  auto* marker = new QWidget(area);
  marker->setObjectName(QStringLiteral("attach-edge-marker"));
  marker->setAttribute(Qt::WA_TransparentForMouseEvents);
  marker->setAttribute(Qt::WA_StyledBackground);
  style_edge_marker(marker);
  marker->hide();
  edge_marker_ = marker;
}

// The work area beside the title strip, the wallpaper sheet's room included
// (the fit rule leaves room for the sheet itself).
QSizeF EditorViews::viewport_size() const {
  if (!canvas_) return {};
  // The whole window, title bar included: the fit rule takes the title bar's
  // 40 points off itself.
  return QSizeF(canvas_->window()->size());
}

QSizeF EditorViews::composed_size() const {
  const auto& s = window_.state();
  if (const auto layout = stage_layout(window::scale_wallpaper(s.wallpaper, s.pixel_scale),
                                       window::layer_records(s.layers), s.image_width, s.image_height, s.pixel_scale,
                                       s.balance_margins)) {
    return {layout->width, layout->height};
  }
  return {s.image_width, s.image_height};
}

void EditorViews::push_full() {
  if (!canvas_) return;
  const auto& s = window_.state();
  EditorCanvasState c;
  if (s.crop) c.crop = CropState{true, s.crop->x, s.crop->y, s.crop->width, s.crop->height};
  if (s.marquee.active) {
    const QPointF a = s.marquee.start;
    const QPointF b = s.marquee.current;
    c.marquee = QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                       QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
  }
  c.selected_ids = s.selection;
  c.moving = s.move.origin.has_value();
  c.resizing = s.handle_drag && s.handle_drag->pre_drag;
  if (s.text_editing) c.edited_text_id = s.text_editing->id;
  c.tool = static_cast<std::uint8_t>(s.tool);
  c.stroke_color = s.style.color;
  c.stroke_width = s.style.stroke_width;
  c.image_width = s.image_width;
  c.image_height = s.image_height;
  c.zoom = s.zoom;
  c.image_scale = s.pixel_scale;
  c.balance_margins = s.balance_margins;
  c.image_opaque = s.opaque;
  if (pushed_image_.get() != s.image.get()) {
    pushed_image_ = s.image;
    ui_image_ = s.image ? ui_image::make_ui_image(*s.image) : nullptr;
    image_tiles_ = ui_image_ ? image_tiles::split_tiles(ui_image_->pixels) : std::vector<image_tiles::ImageTile>{};
  }
  c.image = ui_image_;
  c.image_tiles = image_tiles_;
  c.annotations = s.annotations();
  c.in_progress = s.in_progress;
  c.wallpaper = window::scale_wallpaper(s.wallpaper, s.pixel_scale);
  c.layers = window::layer_records(s.layers);
  // An earlier stage of the same size on the same backdrop stands in while
  // the new one is made; else the backdrop it was drawn on, when the new
  // stage is drawn on the same one.
  const auto request = window::stage_request(s);
  if (request && s.stage.applied && s.stage.installed() && s.stage.applied->same_frame(*request)) {
    c.stage_raster = s.stage.raster;
    c.frame_layer_image = s.stage.frame_layer;
    c.layered_stage = s.stage.layered;
    if (s.stage.layered) {
      c.stage_tiles = s.stage.tiles;
    } else {
      c.backdrop_tiles = s.stage.tiles;
      c.stage_tiles = s.stage.corner_pieces;
    }
  } else if (request) {
    const bool builtin = !c.wallpaper.background_image && c.wallpaper.gradient &&
                         window::is_builtin_wallpaper(c.wallpaper.gradient->id);
    c.backdrop_stand_in_picture = c.wallpaper.background_image.has_value() || builtin;
    if (s.stage.backdrop && s.stage.backdrop_for && s.stage.backdrop_for->same_backdrop(*request)) {
      c.backdrop_stand_in = s.stage.backdrop->image;
    } else if (c.wallpaper.background_image) {
      if (auto picture = window::resolve_background_image(window_, *c.wallpaper.background_image)) {
        c.backdrop_stand_in = std::move(picture);
      } else {
        c.backdrop_solid = QColor(0x18, 0x18, 0x1b);
      }
    } else if (builtin) {
      // Made once for the process on the pool; the plain fill until then.
      if (const auto picture = window::builtin_stand_in(c.wallpaper.gradient->id); picture && *picture) {
        c.backdrop_stand_in = std::shared_ptr<const QImage>(*picture, &(*picture)->pixels);
      }
    }
  }
  canvas_->set_state(std::move(c));
  sync_text_input();
}

void EditorViews::push_gesture() { push_full(); }

void EditorViews::update_from_state() {
  const auto& s = window_.state();
  if (zoom_control_) {
    if (auto* reset = zoom_control_->findChild<QToolButton*>(QStringLiteral("zoom-reset"))) {
      reset->setText(window::zoom_label(s.zoom));
    }
  }
  const bool edges = s.outputs.capture_mode || s.secondary_modifier;
  for (auto& button : edge_buttons_) {
    if (button) button->setVisible(edges);
  }
  if (edge_marker_) edge_marker_->setVisible(s.pending_attach_edge.has_value());
  place_overlays();
}

void EditorViews::place_overlays() {
  QWidget* area = canvas_ ? canvas_->parentWidget() : nullptr;
  if (!area) return;
  const QRect r = area->rect();
  if (zoom_control_) {
    zoom_control_->adjustSize();
    zoom_control_->move(r.right() - zoom_control_->width() - 12, r.bottom() - zoom_control_->height() - 12);
    zoom_control_->raise();
  }
  for (int i = 0; i < 4; ++i) {
    QWidget* b = edge_buttons_[i];
    if (!b) continue;
    b->adjustSize();
    QPoint at;
    switch (kEdgeButtons[i].edge) {
      case AttachEdge::Top: at = {r.center().x() - b->width() / 2, 8}; break;
      case AttachEdge::Bottom: at = {r.center().x() - b->width() / 2, r.bottom() - b->height() - 8}; break;
      case AttachEdge::Left: at = {8, r.center().y() - b->height() / 2}; break;
      default: at = {r.right() - b->width() - 8, r.center().y() - b->height() / 2}; break;
    }
    b->move(at);
    b->raise();
  }
  if (edge_marker_ && window_.state().pending_attach_edge) {
    constexpr int kInset = 8;
    const int band = std::clamp(std::min(r.width(), r.height()) / 6, 24, 96);
    const QRect inner = r.adjusted(kInset, kInset, -kInset, -kInset);
    QRect place;
    switch (*window_.state().pending_attach_edge) {
      case AttachEdge::Top: place = QRect(inner.left(), inner.top(), inner.width(), band); break;
      case AttachEdge::Bottom: place = QRect(inner.left(), inner.bottom() - band + 1, inner.width(), band); break;
      case AttachEdge::Left: place = QRect(inner.left(), inner.top(), band, inner.height()); break;
      default: place = QRect(inner.right() - band + 1, inner.top(), band, inner.height()); break;
    }
    edge_marker_->setGeometry(place);
    edge_marker_->raise();
  }
}

std::shared_ptr<InlineTextState> EditorViews::start_text_input(const std::string& text) {
  auto state = std::make_shared<InlineTextState>(to_u32(QString::fromStdString(text)));
  auto* input = new InlineTextInput(state);
  input->set_callbacks(InlineTextCallbacks{
      [this] { window_.document().discard_text_edit(); },
      [this] { window_.document().commit_text_edit(); },
      [this](const QString& changed) { window_.document().set_edited_text(changed.toStdString()); },
  });
  // The window records the edit only after this returns: the refresh that
  // follows shows the input over its annotation and focuses it.
  text_input_ = input;
  focus_text_input_ = true;
  return state;
}

void EditorViews::sync_text_input() {
  const auto& s = window_.state();
  if (!s.text_editing) {
    if (text_input_) {
      canvas_->set_overlay(nullptr);
      text_input_->deleteLater();
      text_input_ = nullptr;
    }
    return;
  }
  if (!text_input_ || !s.in_progress) return;
  const auto* t = s.in_progress->get_if<Annotation::Text>();
  if (!t) return;
  InlineTextStyle style;
  style.text_color = css_color(t->fill, Qt::black);
  style.font_family = t->font_family.value_or("sans");
  style.font_size = t->font_size;
  style.zoom = s.zoom;
  style.x = t->x;
  style.y = t->y;
  if (t->background_color) style.background = css_color(*t->background_color, QColor(0, 0, 0, 191));
  if (t->background_padding) {
    style.padding_x = t->background_padding->x * s.zoom;
    style.padding_y = t->background_padding->y * s.zoom;
  }
  style.radius = t->background_radius.value_or(0) * s.zoom;
  text_input_->set_style(style);
  canvas_->set_overlay(text_input_, QPointF(t->x * s.zoom, t->y * s.zoom));
  if (std::exchange(focus_text_input_, false)) text_input_->setFocus(Qt::OtherFocusReason);
}

bool EditorViews::text_input_dragging() const { return text_input_ && text_input_->state().dragging(); }

void EditorViews::text_input_drag_to(QPointF window_point) {
  if (!text_input_) return;
  const QPointF local = text_input_->mapFrom(&window_, window_point.toPoint());
  text_input_->state().drag_to(text_input_->index_at(local.x()));
  text_input_->update();
}

void EditorViews::text_input_release() {
  if (text_input_) text_input_->state().release();
}

QPoint EditorViews::scroll_offset() const {
  if (!canvas_) return {};
  return {canvas_->horizontalScrollBar()->value(), canvas_->verticalScrollBar()->value()};
}

void EditorViews::set_scroll_offset(QPoint offset) {
  if (!canvas_) return;
  canvas_->horizontalScrollBar()->setValue(offset.x());
  canvas_->verticalScrollBar()->setValue(offset.y());
}

void EditorViews::rebuild_overlays() {
  if (canvas_) canvas_->update();
}

void EditorViews::restyle() {
  QWidget* area = canvas_ ? canvas_->parentWidget() : nullptr;
  if (!area) return;
  for (auto* button : area->findChildren<QToolButton*>()) {
    if (button->property(kIconNameProperty).isValid()) tint_icon(button);
  }
  if (edge_marker_) style_edge_marker(edge_marker_);
}

void EditorViews::release_images() {
  pushed_image_.reset();
  ui_image_.reset();
  image_tiles_.clear();
}

}  // namespace marvokel::editor
