// The drawing tab: the tool for drawing on the preview, the style new
// annotations get, and the style of the drawing selected on the timeline.
#include <cmath>

#include <QLabel>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>

#include "app/editor/toolbar/ToolButtons.h"
#include "app/ui/color_picker/ColorPickerTrigger.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/TextStyles.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/panels/PanelKit.h"
#include "app/windows/video_editor/panels/SharedElements.h"

namespace marvokel::panels {
namespace {

using video_editor::DrawingToolOptions;

// The drawing tools by their editor tool index: select to redact.
constexpr std::uint8_t kToolIndices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const std::vector<std::string> kPalette = {"#f43f5e", "#f97316", "#f59e0b", "#22c55e", "#10b981", "#3b82f6",
                                           "#8b5cf6", "#a855f7", "#6366f1", "#64748b", "#000000", "#ffffff"};
const std::vector<std::string> kHighlightPalette = {"#FFFF00", "#00FF00", "#FF69B4", "#00BFFF", "#FFA500"};
const ChoicePairs kArrows = {
    {"standard", "Standard"}, {"curved", "Curved"}, {"double", "Double"}, {"double-curved", "Double Curved"}};
const ChoicePairs kOpacities = {{"0.2", "20%"}, {"0.3", "30%"}, {"0.4", "40%"}, {"0.5", "50%"}, {"0.6", "60%"}};
const ChoicePairs kFills = {{"outline", "Outline"}, {"filled", "Filled"}};
const ChoicePairs kNumberStyles = {
    {"numeric", "1, 2, 3, 4"}, {"alpha-upper", "A, B, C, D"}, {"roman", "I, II, III, IV"}, {"alpha-lower", "a, b, c, d"}};
const ChoicePairs kNumberSizes = {{"small", "Small"}, {"medium", "Medium"}, {"large", "Large"}};
const ChoicePairs kFonts = {{"serif", "Serif"}, {"mono", "Mono"}, {"comic", "Comic"}};
const ChoicePairs kRedacts = {{"pixelate", "Pixelate"}, {"blur", "Blur"}, {"blackout", "Black Out"}};

ChoicePairs numbers(std::initializer_list<int> values) {
  ChoicePairs pairs;
  for (int v : values) pairs.emplace_back(std::to_string(v), std::to_string(v));
  return pairs;
}

struct Displayed {
  std::string tool;
  DrawingToolOptions style;
  std::string color;
  const editor::Annotation* first = nullptr;  // set when it came from a selected drawing
};

Displayed displayed_style(const Window& window, const std::vector<model::DrawingSegment>& drawings) {
  Displayed shown{window.document().drawing_options().tool, window.document().drawing_options(), {}, nullptr};
  const auto& selection = window.document().selection();
  const model::DrawingSegment* segment = nullptr;
  if (selection) {
    for (const auto& drawing : drawings)
      if (drawing.id == selection->id) segment = &drawing;
  }
  if (!segment || segment->annotations.empty()) {
    shown.color = shown.tool == "highlight" ? shown.style.highlight_color : shown.style.color;
    return shown;
  }
  const editor::Annotation& a = segment->annotations.front();
  shown.first = &a;
  shown.tool = std::string(editor::kind_tag(a.kind()));
  shown.color = shown.style.color;
  DrawingToolOptions& s = shown.style;
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, editor::Annotation::Pen> || std::is_same_v<K, editor::Annotation::Line>) {
          shown.color = k.stroke;
          s.stroke_width = k.stroke_width;
        } else if constexpr (std::is_same_v<K, editor::Annotation::Highlight>) {
          shown.color = k.fill;
          s.stroke_width = k.stroke_width;
          s.highlight_opacity = k.opacity;
        } else if constexpr (std::is_same_v<K, editor::Annotation::Rectangle> ||
                             std::is_same_v<K, editor::Annotation::Circle>) {
          shown.color = k.stroke;
          s.stroke_width = k.stroke_width;
          s.shape_fill_mode = k.fill ? "filled" : "outline";
        } else if constexpr (std::is_same_v<K, editor::Annotation::Arrow>) {
          shown.color = k.stroke;
          s.stroke_width = k.stroke_width;
          if (k.arrow_style) s.arrow_style = *k.arrow_style;
        } else if constexpr (std::is_same_v<K, editor::Annotation::Text>) {
          shown.color = k.fill;
          s.font_size = k.font_size;
          s.text_background = k.background_color.has_value();
        } else if constexpr (std::is_same_v<K, editor::Annotation::Number>) {
          shown.color = k.fill;
          s.number_size = k.size;
        } else if constexpr (std::is_same_v<K, editor::Annotation::Redact>) {
          s.redact_style = k.style;
          s.redact_intensity = k.intensity;
        }
      },
      a.data);
  return shown;
}

// A row of buttons, one per choice, the current one selected ("tabs").
QWidget* tabs_control(const PanelEnv& env, const QString& id, const ChoicePairs& pairs, const std::string& current,
                      std::function<void(Window&, const std::string&)> choose) {
  auto* tabs = new QWidget;
  tabs->setObjectName(id);
  tabs->setFixedWidth(128);
  auto* row = new QHBoxLayout(tabs);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  for (const auto& [value, label] : pairs) {
    auto* button = primitives::button_from_id(env.provider, id + "-" + qs(value));
    auto* text = new QLabel(qs(label));
    QFont font = text->font();
    font.setPixelSize(11);
    text->setFont(font);
    button->content()->addWidget(text);
    button->setText(qs(label));
    button->set_style_name(value == current ? "video-aspect-selected" : "video-aspect");
    button->setProperty("selected", value == current);
    // The tabs share the control's 128 px.
    button->setMinimumWidth(0);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QObject::connect(button, &QAbstractButton::clicked, button,
                     on_window(env.window, [choose, value](Window& w) { choose(w, value); }));
    row->addWidget(button, 1);
  }
  return tabs;
}

QComboBox* narrow_select(const PanelEnv& env, const QString& id, const ChoicePairs& pairs, std::string_view current,
                         std::function<void(Window&, const std::string&)> choose) {
  QPointer<Window> target(&env.window);
  QComboBox* select = select_control(id, pairs, current, [target, choose](std::string value) {
    if (target) choose(*target, value);
  });
  select->setFixedWidth(128);
  return select;
}

QWidget* narrow_slider(const PanelEnv& env, const char* id, double min, double max, double value,
                       void (Document::*setter)(float, double)) {
  SliderSpec spec;
  spec.base_id = id;
  spec.minimum = min;
  spec.maximum = max;
  spec.value = value;
  QWidget* block = window_slider(env, spec, [setter](Window& w, float v, double step) {
    (w.document().*setter)(v, step);
    w.refresh_panel();
  });
  auto* slider = block->findChild<QWidget*>(id);
  slider->setParent(nullptr);
  slider->setFixedWidth(128);
  delete block;
  return slider;
}

QString cut_whole(double value) { return QString::number(static_cast<long long>(std::trunc(value))); }

}  // namespace

QWidget* render_drawing_panel(const PanelEnv& env, const std::vector<model::DrawingSegment>& drawings) {
  Window& window = env.window;
  const DrawingToolOptions& options = window.document().drawing_options();
  const Displayed shown = displayed_style(window, drawings);
  const bool highlight = shown.tool == "highlight";
  std::vector<QWidget*> sections;
  sections.push_back(panel_header("Drawing", "Draw annotations directly on the video preview", env.palette));

  auto* grid_widget = new QWidget;
  auto* grid = new QGridLayout(grid_widget);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(4);
  QPointer<Window> target(&window);
  toolbar::ToolButtonList tools{env.provider, kToolIndices, options.tool, "video-aspect-selected",
                                [target](std::string_view tool) {
                                  if (!target) return;
                                  target->document().set_drawing_tool(std::string(tool));
                                  target->refresh_panel();
                                }};
  for (int i = 0; QWidget* cell = toolbar::next_tool_button(tools); ++i) grid->addWidget(cell, i / 5, i % 5);
  sections.push_back(grid_widget);
  sections.push_back(primitives::title_text_medium("Style", env.palette));

  auto on_color = std::make_shared<const std::function<void(const std::string&)>>(
      [target, highlight](const std::string& color) {
        if (target) target->document().set_drawing_color(color, highlight);
      });
  auto* trigger = new color_picker::ColorPickerTrigger(env.provider, env.palette, shown.color,
                                                       highlight ? kHighlightPalette : kPalette, on_color);
  trigger->setObjectName("video-drawing-color-picker");
  if (highlight) trigger->set_opacity(shown.style.highlight_opacity);
  sections.push_back(labeled_group(highlight ? "Highlight" : "Color", {trigger}, env.palette));

  const std::string& tool = shown.tool;
  const DrawingToolOptions& s = shown.style;
  if (tool == "pen" || tool == "rectangle" || tool == "circle" || tool == "line" || tool == "arrow") {
    sections.push_back(labeled_group(
        "Thickness",
        {narrow_slider(env, "drawing-thickness", 1, 16, s.stroke_width, &Document::set_drawing_stroke_width),
         muted_line(whole_number(s.stroke_width), env.palette)},
        env.palette));
  }
  if (tool == "arrow") {
    sections.push_back(labeled_group("Arrow",
                                     {narrow_select(env, "drawing-arrow", kArrows, s.arrow_style,
                                                    [](Window& w, const std::string& v) {
                                                      w.document().set_drawing_arrow_style(v);
                                                      w.refresh_panel();
                                                    })},
                                     env.palette));
  }
  if (highlight) {
    std::string current = shortest_decimal(s.highlight_opacity);
    for (const auto& [value, label] : kOpacities) {
      if (std::abs(std::stod(value) - s.highlight_opacity) < 0.01) {
        current = value;
        break;
      }
    }
    sections.push_back(labeled_group("Opacity",
                                     {narrow_select(env, "drawing-highlight-opacity", kOpacities, current,
                                                    [](Window& w, const std::string& v) {
                                                      w.document().set_drawing_highlight_opacity(v);
                                                      w.refresh_panel();
                                                    })},
                                     env.palette));
  }
  if (tool == "rectangle" || tool == "circle") {
    sections.push_back(labeled_group("Fill",
                                     {tabs_control(env, "drawing-fill", kFills, s.shape_fill_mode,
                                                   [](Window& w, const std::string& v) {
                                                     w.document().set_drawing_fill_mode(v);
                                                     w.refresh_panel();
                                                   })},
                                     env.palette));
  }
  if (tool == "number") {
    sections.push_back(labeled_group("Number",
                                     {narrow_select(env, "drawing-number-style", kNumberStyles, s.number_style,
                                                    [](Window& w, const std::string& v) {
                                                      w.document().set_drawing_number_style(v);
                                                      w.refresh_panel();
                                                    })},
                                     env.palette));
    sections.push_back(labeled_group("Size",
                                     {tabs_control(env, "drawing-number-size", kNumberSizes, s.number_size,
                                                   [](Window& w, const std::string& v) {
                                                     w.document().set_drawing_number_size(v);
                                                     w.refresh_panel();
                                                   })},
                                     env.palette));
    sections.push_back(labeled_group("Start",
                                     {narrow_select(env, "drawing-number-start", numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
                                                    cut_whole(s.number_start).toStdString(),
                                                    [](Window& w, const std::string& v) {
                                                      w.document().set_drawing_number_start(v);
                                                      w.refresh_panel();
                                                    })},
                                     env.palette));
  }
  if (tool == "text") {
    sections.push_back(labeled_group(
        "Text",
        {narrow_select(env, "drawing-text-size", numbers({12, 16, 20, 28, 32, 40, 48, 64, 72, 84, 92}),
                       cut_whole(s.font_size).toStdString(),
                       [](Window& w, const std::string& v) {
                         w.document().set_drawing_font_size(v);
                         w.refresh_panel();
                       })},
        env.palette));
    sections.push_back(labeled_group("Font",
                                     {narrow_select(env, "drawing-text-font", kFonts, s.font_family,
                                                    [](Window& w, const std::string& v) {
                                                      w.document().set_drawing_font_family(v);
                                                      w.refresh_panel();
                                                    })},
                                     env.palette));
    sections.push_back(switch_row("Background", "drawing-text-background", s.text_background, env.palette,
                                  [target](bool value) {
                                    if (!target) return;
                                    target->document().set_drawing_text_background(value);
                                    target->refresh_panel();
                                  }));
  }
  if (tool == "redact") {
    sections.push_back(labeled_group("Redact",
                                     {narrow_select(env, "drawing-redact-style", kRedacts, s.redact_style,
                                                    [](Window& w, const std::string& v) {
                                                      w.document().set_drawing_redact_style(v);
                                                      w.refresh_panel();
                                                    })},
                                     env.palette));
    sections.push_back(labeled_group(
        "Intensity",
        {narrow_slider(env, "drawing-redact-intensity", 1, 10, s.redact_intensity, &Document::set_drawing_redact_intensity),
         muted_line(whole_number(s.redact_intensity), env.palette)},
        env.palette));
  }
  sections.push_back(separator(env.palette));

  if (shown.first) {
    auto* remove = action_button(env, "drawing-delete", "Delete drawing", "trash-2", [](Window& w) {
      if (const auto& selected = w.document().selection()) w.document().remove_track_item(video_editor::TrackKind::Drawing, selected->id);
    }, "danger-text");
    // The title wraps rather than widen the panel past the sidebar.
    QLabel* title = primitives::title_text_medium("Selected Drawing", env.palette);
    title->setWordWrap(true);
    sections.push_back(row_of({title, remove}, 8, true));
    if (shown.first->kind() == editor::AnnotationKind::Text) {
      auto* field = new QLineEdit(qs(window.document().drawing_text()));
      field->setObjectName("drawing-text");
      field->setProperty("style_name", "compact");
      QObject::connect(field, &QLineEdit::textEdited, field, [target](const QString& text) {
        if (target) target->document().set_drawing_text(text.toStdString());
      });
      sections.push_back(field);
    }
  } else {
    sections.push_back(primitives::body_text("Select a drawing segment on the timeline to edit it.", env.palette));
  }
  return panel_scaffold("drawing", window.sidebar_scroll(), std::move(sections));
}

}  // namespace marvokel::panels
