// The camera tab: how the recorded camera is laid over the screen.
#include <QAbstractButton>
#include <QGridLayout>
#include <QPainter>
#include <QPointer>

#include "app/ui/primitives/Button.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/panels/PanelKit.h"

namespace marvokel::panels {
namespace {

constexpr const char* kPositions[3][3] = {{"top-left", "top-center", "top-right"},
                                          {"middle-left", "middle-center", "middle-right"},
                                          {"bottom-left", "bottom-center", "bottom-right"}};

const ChoicePairs kSizes = {{"small", "Small"}, {"medium", "Medium"}, {"large", "Large"}};
const ChoicePairs kShapes = {{"rectangle", "Rectangle"}, {"square", "Square"}, {"vertical", "Vertical"}};

// One cell of the position grid: a rounded box, filled when it is the
// stored position.
class PositionCell : public QAbstractButton {
 public:
  PositionCell(QColor fill, QColor edge) : fill_(fill), edge_(edge) { setCursor(Qt::PointingHandCursor); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(edge_, 1));
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  }

 private:
  QColor fill_, edge_;
};

QWidget* position_grid(const PanelEnv& env, const std::string& current) {
  auto* grid_widget = new QWidget;
  grid_widget->setObjectName("camera-position");
  auto* grid = new QGridLayout(grid_widget);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(4);
  const QColor highlight = env.palette.qcolor(theme::Palette::kAccent);
  const QColor border = env.palette.qcolor(theme::Palette::kBorder);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const std::string name = kPositions[row][column];
      const bool selected = name == current;
      auto* cell = new PositionCell(selected ? highlight : QColor(Qt::transparent), selected ? highlight : border);
      cell->setObjectName(QString("camera-pos-%1-%2").arg(row).arg(column));
      cell->setFixedSize(36, 24);
      cell->setAccessibleName(qs(name));
      cell->setProperty("selected", selected);
      QObject::connect(cell, &QAbstractButton::clicked, cell,
                       on_window(env.window, [name](Window& w) { w.document().set_camera_position(name); }));
      grid->addWidget(cell, row, column);
    }
  }
  grid->setColumnStretch(3, 1);
  return grid_widget;
}

}  // namespace

QWidget* render_camera_panel(const PanelEnv& env, bool camera_recording) {
  const std::string tab = "camera";
  if (!camera_recording) {
    return panel_scaffold(tab, env.window.sidebar_scroll(),
                          {empty_state({"No camera recording available for this video.",
                                        "Enable camera during recording to use camera overlay."},
                                       env.palette)});
  }
  const model::CameraStyle& style = env.window.document().state().camera_style;
  std::vector<QWidget*> sections;
  sections.push_back(panel_header("Camera Overlay", "Customize camera appearance in your video", env.palette));
  sections.push_back(window_switch(env, "Show Camera", "camera-visible", style.visible, &Document::set_camera_visible));
  if (style.visible) {
    sections.push_back(window_switch(env, "Mirror", "camera-mirrored", style.mirrored, &Document::set_camera_mirrored));
    sections.push_back(labeled_control("Position", position_grid(env, style.position), env.palette));
    sections.push_back(window_select(env, "Size", "camera-size", kSizes, style.size, &Document::set_camera_size));
    sections.push_back(window_select(env, "Shape", "camera-shape", kShapes, style.shape, &Document::set_camera_shape));
    add_whole_number_sliders(env,
                             {{"camera-padding", "Edge Padding", 10, style.padding, &Document::set_camera_padding},
                              {"camera-corners", "Radius", 100, style.border_radius, &Document::set_camera_corners},
                              {"camera-shadow", "Shadow", 100, style.shadow, &Document::set_camera_shadow}},
                             sections);
    sections.push_back(row_of({action_button(env, "camera-reset", "Reset to defaults", std::nullopt,
                                             [](Window& w) { w.document().reset_camera_style(); }, "muted")},
                              8));
  }
  return panel_scaffold(tab, env.window.sidebar_scroll(), std::move(sections));
}

}  // namespace marvokel::panels
