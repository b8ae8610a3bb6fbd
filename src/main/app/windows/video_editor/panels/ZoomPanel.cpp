// The zoom tab: automatic zoom from the cursor track, and the settings of
// the zoom segment selected on the timeline.
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <fmt/format.h>

#include "app/ui/primitives/TextStyles.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/panels/PanelFormat.h"
#include "app/windows/video_editor/panels/PanelKit.h"
#include "app/windows/video_editor/panels/SharedElements.h"

namespace marvokel::panels {
namespace {

const ChoicePairs kTargets = {{"cursor", "Cursor"}, {"manual", "Manual"}};

// The latest preview frame with the focus point's marker; a press, and a
// move with the button held inside it, sets the focus point there.
class FocusPicker : public QWidget {
 public:
  FocusPicker(Window& window, QImage frame, std::optional<model::FocusPoint> focus)
      : window_(&window), frame_(std::move(frame)), focus_(focus.value_or(model::FocusPoint{0.5, 0.5})) {
    setObjectName("zoom-focus-picker");
    setFixedHeight(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::CrossCursor);
  }
  ~FocusPicker() override {
    if (held_ && window_) window_->hold_panel(false);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { record(); }
  void moveEvent(QMoveEvent*) override { record(); }
  void showEvent(QShowEvent*) override { record(); }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !window_) return;
    held_ = true;
    window_->hold_panel(true);
    edit_at(event->position());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton) || !rect().contains(event->position().toPoint())) return;
    edit_at(event->position());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !held_) return;
    held_ = false;
    if (window_) window_->hold_panel(false);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 6, 6);
    painter.setClipPath(clip);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (frame_.isNull()) {
      QFont font = painter.font();
      font.setPixelSize(11);
      painter.setFont(font);
      painter.setPen(palette().color(QPalette::PlaceholderText));
      painter.drawText(rect(), Qt::AlignCenter, "No frame yet");
    } else {
      painter.drawImage(QRectF(rect()), frame_);
    }
    const QPointF centre(focus_.x * width(), focus_.y * height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(centre + QPointF(0, 1), 8, 8);
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawEllipse(centre, 7, 7);
  }

 private:
  void record() {
    if (!window_) return;
    const QPoint origin = mapTo(window_, QPoint(0, 0));
    record_picker_bounds(cell_, {static_cast<float>(origin.x()), static_cast<float>(origin.y()),
                                 static_cast<float>(width()), static_cast<float>(height())});
  }
  void edit_at(QPointF local) {
    if (!window_) return;
    const QPointF at = mapTo(window_, local);
    if (const auto point = picker_focus_point(cell_, static_cast<float>(at.x()), static_cast<float>(at.y()))) {
      focus_ = {point->first, point->second};
      update();
    }
    apply_edit(cell_, *window_, static_cast<float>(at.x()), static_cast<float>(at.y()));
  }

  QPointer<Window> window_;
  QImage frame_;
  model::FocusPoint focus_;
  PickerBoundsCell cell_;
  bool held_ = false;
};

SliderSpec slider_spec(const char* id, const char* label, double min, double max, double value, QString text,
                       std::optional<QString> description = std::nullopt) {
  SliderSpec spec;
  spec.base_id = id;
  spec.label = label;
  spec.accessible_label = label;
  spec.minimum = min;
  spec.maximum = max;
  spec.value = value;
  spec.value_text = std::move(text);
  spec.description = std::move(description);
  return spec;
}

}  // namespace

QWidget* render_zoom_panel(const PanelEnv& env, bool cursor_data) {
  Window& window = env.window;
  const model::VideoEditorState& state = window.document().state();
  std::vector<QWidget*> sections;
  auto* generate = action_button(env, "zoom-auto-generate", "Generate from Interactions", "mouse-pointer-click",
                                 [](Window& w) { w.commands().auto_zoom(); });
  generate->setEnabled(cursor_data);
  sections.push_back(panel_header("Auto Zoom", "Highlight clicks, drags and scrolls with zoom", env.palette, generate));
  if (!cursor_data) {
    sections.push_back(primitives::description_text("No cursor data recorded for this video", env.palette));
  }
  sections.push_back(separator(env.palette));

  const model::ZoomSegment* segment = nullptr;
  if (const auto id = window.document().selected_zoom_segment_id()) {
    for (const model::ZoomSegment& zoom : state.zoom_segments)
      if (zoom.id == *id) segment = &zoom;
  }
  if (!segment) {
    sections.push_back(empty_state({"Select a zoom segment on the timeline to edit its settings"}, env.palette));
    return panel_scaffold("zoom", window.sidebar_scroll(), std::move(sections));
  }

  sections.push_back(panel_header("Zoom Settings", "Configure settings for the selected zoom segment", env.palette));
  const std::string target = segment->target_mode.value_or("cursor");
  sections.push_back(
      window_select(env, "Zoom Target", "zoom-target-mode", kTargets, target, &Document::set_zoom_target_mode));
  if (target == "manual") {
    sections.push_back(new FocusPicker(window, window.playback().current_frame(), segment->focus_point));
  } else {
    sections.push_back(primitives::description_text("Zoom follows cursor position and movement", env.palette));
  }
  sections.push_back(window_slider(
      env,
      slider_spec("zoom-level", "Zoom Level", 1, 3, segment->zoom_level,
                  qs(fmt::format("{}%", whole_number(segment->zoom_level * 100).toStdString())),
                  QString("Magnification level (100% = no zoom, 300% = 3x)")),
      slider_setter(&Document::set_zoom_level)));
  const double speed = segment->transition_in_duration.value_or(
      segment->transition_out_duration.value_or(state.zoom_settings.transition_in_duration));
  sections.push_back(window_slider(env,
                                   slider_spec("zoom-speed", "Zoom Speed", 0.2, 2, speed, qs(speed_label(speed)),
                                               QString("Duration of zoom in/out transitions")),
                                   slider_setter(&Document::set_zoom_speed)));
  const double smooth = state.zoom_settings.follow_smoothness;
  sections.push_back(window_slider(
      env, slider_spec("zoom-follow-smoothness", "Smooth Follow", 0.08, 0.8, smooth, qs(speed_label(smooth))),
      slider_setter(&Document::set_zoom_follow_smoothness)));
  const double look = state.zoom_settings.look_ahead;
  sections.push_back(window_slider(
      env,
      slider_spec("zoom-look-ahead", "Look Ahead", 0, 0.3, look,
                  qs(fmt::format("{}ms", whole_number(look * 1000).toStdString()))),
      slider_setter(&Document::set_zoom_look_ahead)));
  sections.push_back(row_of({action_button(env, "zoom-reset-level", "Reset zoom level", std::nullopt,
                                           [](Window& w) { w.document().reset_zoom_level(); }, "muted"),
                             action_button(env, "zoom-reset-speed", "Reset zoom speed", std::nullopt,
                                           [](Window& w) { w.document().reset_zoom_speed(); }, "muted")},
                            8));
  return panel_scaffold("zoom", window.sidebar_scroll(), std::move(sections));
}

}  // namespace marvokel::panels
