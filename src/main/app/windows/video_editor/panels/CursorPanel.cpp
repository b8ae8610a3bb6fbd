// The cursor tab: how the recorded pointer is drawn, and its data file.
#include <QComboBox>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>

#include <fmt/format.h>

#include "app/ui/primitives/TextStyles.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/panels/PanelFormat.h"
#include "app/windows/video_editor/panels/PanelKit.h"
#include "app/windows/video_editor/panels/SharedElements.h"

namespace marvokel::panels {
namespace {

const ChoicePairs kColors = {{"#ffffff", "White"},  {"#000000", "Black"}, {"#facc15", "Yellow"},
                             {"#ef4444", "Red"},    {"#3b82f6", "Blue"},  {"#22c55e", "Green"},
                             {"#f97316", "Orange"}, {"#a855f7", "Purple"}, {"#ec4899", "Pink"}};
const ChoicePairs kBorders = {{"#000000", "Black"}, {"#ffffff", "White"}, {"#6b7280", "Gray"}, {"transparent", "None"}};

QIcon swatch(const std::string& value, const QColor& border) {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  const QColor fill(QString::fromStdString(value));
  painter.setBrush(fill.isValid() ? fill : QColor(Qt::transparent));
  painter.setPen(QPen(border, 1));
  painter.drawRect(QRectF(0.5, 0.5, 11, 11));
  return QIcon(pixmap);
}

// A colour select: each choice with its swatch; a stored colour that is no
// choice reads "Custom".
QWidget* color_select(const PanelEnv& env, const QString& label, const QString& id, const ChoicePairs& pairs,
                      const std::string& current, void (Document::*setter)(const std::optional<std::string>&)) {
  QPointer<Window> target(&env.window);
  QComboBox* select = select_control(id, pairs, current, [target, setter](std::string value) {
    if (target) ((*target).document().*setter)(std::optional<std::string>(std::move(value)));
  });
  for (int i = 0; i < select->count(); ++i) {
    select->setItemIcon(i, swatch(select->itemData(i).toString().toStdString(),
                                  env.palette.qcolor(theme::Palette::kBorder)));
  }
  if (select->currentIndex() < 0) select->setPlaceholderText("Custom");
  return labeled_control(label, select, env.palette);
}

// The custom cursor picture in a 40 px rounded square.
class CursorPreview : public QWidget {
 public:
  CursorPreview(QImage image, QColor fill, QColor border) : image_(std::move(image)), fill_(fill), border_(border) {
    setFixedSize(40, 40);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(QPen(border_, 1));
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    if (image_.isNull()) return;
    const QSize fitted = image_.size().scaled(size() - QSize(8, 8), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), image_);
  }

 private:
  QImage image_;
  QColor fill_, border_;
};

QString smoothing_text(double smoothing) {
  if (smoothing == 0) return "Off";
  if (smoothing <= 0.3) return "Low";
  if (smoothing <= 0.6) return "Medium";
  return "High";
}

SliderSpec spec_of(const char* id, const char* label, double min, double max, double value, QString text) {
  SliderSpec spec;
  spec.base_id = id;
  spec.label = label;
  spec.accessible_label = label;
  spec.minimum = min;
  spec.maximum = max;
  spec.value = value;
  spec.value_text = std::move(text);
  return spec;
}

// A switch row whose left side is a title with its description.
QWidget* described_switch(const PanelEnv& env, const QString& title, const QString& description, const QString& id,
                          bool checked, void (Document::*setter)(bool)) {
  QPointer<Window> target(&env.window);
  return panel_header(title, description, env.palette,
                      header_switch(title, id, checked, env.palette, [target, setter](bool value) {
                        if (target) ((*target).document().*setter)(value);
                      }));
}

}  // namespace

QWidget* render_cursor_panel(const PanelEnv& env, bool cursor_data) {
  Window& window = env.window;
  std::vector<QWidget*> sections;
  if (!cursor_data) {
    sections.push_back(primitives::title_with_description("Cursor Data", "No cursor data available for this video",
                                                          env.palette));
    sections.push_back(primitives::body_text(
        "You can add cursor data manually by importing a JSON file or creating it in the editor.", env.palette));
    sections.push_back(row_of({action_button(env, "cursor-import-data", "Import from File", "file-up",
                                             [](Window& w) { w.commands().import_cursor_data(); })},
                              8));
    sections.push_back(row_of(
        {data_editor_button(env, "cursor-edit-data", "Create Manually", "edit-3", data_editor::DataKind::Cursor)}, 8));
    sections.push_back(data_format_help(
        "Cursor Data Format",
        "Cursor data is a JSON file containing mouse movement events with normalized coordinates (0-1). Each event "
        "has a timestamp, x/y position, and event type (move, down, up, scroll).",
        env.palette));
    return panel_scaffold("cursor", window.sidebar_scroll(), std::move(sections));
  }

  const model::CursorStyle& style = window.document().state().cursor_style;
  sections.push_back(described_switch(env, "Cursor Overlay", "Show cursor in your video", "panel-toggle-Cursor Overlay",
                                      style.enabled, &Document::set_cursor_enabled));
  if (!style.enabled) {
    sections.push_back(
        primitives::body_text("Cursor overlay is disabled. Enable it to show cursor in your video.", env.palette));
    return panel_scaffold("cursor", window.sidebar_scroll(), std::move(sections));
  }

  if (!style.custom_cursor_image) {
    sections.push_back(labeled_control("Custom Cursor",
                                       row_of({action_button(env, "cursor-upload-custom", "Upload Custom Cursor",
                                                             "upload", [](Window& w) { w.commands().choose_cursor_image(); })},
                                              8),
                                       env.palette));
    sections.push_back(
        primitives::description_text("Upload a PNG, SVG, or other image to use as cursor", env.palette));
  } else {
    QImageReader reader(qs(*style.custom_cursor_image));
    reader.setAutoTransform(true);
    if (reader.size().isValid() && (reader.size().width() > 128 || reader.size().height() > 128))
      reader.setScaledSize(reader.size().scaled(128, 128, Qt::KeepAspectRatio));
    auto* preview = new CursorPreview(reader.read(), env.palette.qcolor(theme::Palette::kSurface),
                                      env.palette.qcolor(theme::Palette::kBorder));
    preview->setObjectName("cursor-custom-preview");
    sections.push_back(labeled_control(
        "Custom Cursor",
        row_of({preview, action_button(env, "cursor-remove-custom", "Remove", "x",
                                       [](Window& w) { w.commands().remove_cursor_image(); })},
               8),
        env.palette));
  }
  sections.push_back(window_slider(
      env, spec_of("cursor-size", "Size", 50, 250, style.size, whole_number(style.size) + "%"),
      slider_setter(&Document::set_cursor_size)));
  sections.push_back(window_slider(
      env, spec_of("cursor-smoothing", "Smoothing", 0, 1, style.smoothing, smoothing_text(style.smoothing)),
      slider_setter(&Document::set_cursor_smoothing)));
  sections.push_back(primitives::description_text("Reduces cursor shake for smoother movement", env.palette));
  sections.push_back(described_switch(env, "Motion Blur", "Blur the cursor along its movement", "cursor-motion-blur",
                                      style.motion_blur, &Document::set_cursor_motion_blur));
  if (style.motion_blur) {
    sections.push_back(window_slider(env,
                                     spec_of("cursor-blur-strength", "Blur Strength", 0, 1, style.motion_blur_strength,
                                             qs(format_percent(style.motion_blur_strength))),
                                     slider_setter(&Document::set_cursor_blur_strength)));
  }
  if (!style.custom_cursor_image) {
    sections.push_back(color_select(env, "Color", "cursor-color", kColors, style.color, &Document::set_cursor_color));
    sections.push_back(
        color_select(env, "Border", "cursor-border", kBorders, style.border_color, &Document::set_cursor_border_color));
  }
  sections.push_back(described_switch(env, "Hide When Idle", "Fade out cursor when not moving", "cursor-hide-on-idle",
                                      style.hide_on_idle, &Document::set_cursor_hide_on_idle));
  if (style.hide_on_idle) {
    sections.push_back(window_slider(env,
                                     spec_of("cursor-idle-timeout", "Timeout", 0.5, 5, style.hide_on_idle_timeout,
                                             qs(shortest_decimal(style.hide_on_idle_timeout) + "s")),
                                     slider_setter(&Document::set_cursor_idle_timeout)));
  }
  sections.push_back(separator(env.palette));
  QWidget* actions = row_of(
      {data_editor_button(env, "cursor-edit-data-panel", "Edit", "edit-3", data_editor::DataKind::Cursor),
       action_button(env, "cursor-import-data-panel", "Import", "file-up", [](Window& w) { w.commands().import_cursor_data(); })},
      8);
  sections.push_back(data_row("Cursor Data", actions,
                              qs(window.cursor_summary().value_or("Edit or replace cursor movement data")),
                              env.palette));
  sections.push_back(row_of({action_button(env, "cursor-reset", "Reset to defaults", std::nullopt,
                                           [](Window& w) { w.document().reset_cursor_style(); }, "muted")},
                            8));
  return panel_scaffold("cursor", window.sidebar_scroll(), std::move(sections));
}

}  // namespace marvokel::panels
