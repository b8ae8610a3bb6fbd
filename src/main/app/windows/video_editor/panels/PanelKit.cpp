#include "app/windows/video_editor/panels/PanelKit.h"

#include <charconv>
#include <cmath>

#include <QComboBox>
#include <QLabel>
#include <QPointer>

#include "app/editor/wallpaper_sheet/FlowLayout.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/Switch.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/panels/PanelFormat.h"

namespace marvokel::panels {

QLabel* sized_text(const QString& text, int pixels, const QColor& color, int weight) {
  auto* label = new QLabel(text);
  QFont font = label->font();
  font.setPixelSize(pixels);
  font.setWeight(static_cast<QFont::Weight>(weight));
  label->setFont(font);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
  return label;
}

QLabel* panel_text(const QString& text, int pixels, const QColor& color, int weight) {
  QLabel* label = sized_text(text, pixels, color, weight);
  label->setWordWrap(true);
  return label;
}

QLabel* muted_line(const QString& text, const theme::Palette& palette) {
  return panel_text(text, 12, palette.qcolor(theme::Palette::kMutedText));
}

QWidget* separator(const theme::Palette& palette) {
  auto* line = new QWidget;
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, palette.qcolor(theme::Palette::kBorder));
  line->setPalette(p);
  return line;
}

QWidget* row_of(const std::vector<QWidget*>& children, int gap, bool spread) {
  auto* row_widget = new QWidget;
  // Wraps in a narrow sidebar rather than running past its side.
  auto* row = new wallpaper_sheet::FlowLayout(gap, row_widget);
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (spread && i == 0) {
      row->add_filling(children[i]);
    } else {
      row->addWidget(children[i]);
    }
  }
  return row_widget;
}

std::function<void()> on_window(Window& window, std::function<void(Window&)> action) {
  QPointer<Window> target(&window);
  return [target, action = std::move(action)] {
    if (target && action) action(*target);
  };
}

primitives::KitButton* action_button(const PanelEnv& env, const QString& id, const QString& label,
                                     std::optional<std::string_view> icon, std::function<void(Window&)> action,
                                     std::string_view style) {
  primitives::KitButton* button = compact_button(env.provider, id, label, icon, 14);
  button->setText(label);
  button->set_style_name(std::string(style));
  QObject::connect(button, &QAbstractButton::clicked, button, on_window(env.window, std::move(action)));
  return button;
}

primitives::KitButton* data_editor_button(const PanelEnv& env, const QString& id, const QString& label,
                                          std::string_view icon, data_editor::DataKind kind) {
  return action_button(env, id, label, icon, [kind](Window& w) { w.commands().open_data_editor(kind); });
}

QWidget* window_switch(const PanelEnv& env, const QString& label, const QString& id, bool checked,
                       void (Document::*setter)(bool)) {
  QPointer<Window> target(&env.window);
  return switch_row(label, id, checked, env.palette, [target, setter](bool value) {
    if (target) ((*target).document().*setter)(value);
  });
}

QAbstractButton* header_switch(const QString& label, const QString& id, bool checked, const theme::Palette& palette,
                               std::function<void(bool)> changed) {
  auto* toggle =
      new primitives::Switch(palette.qcolor(theme::Palette::kAccent), palette.qcolor(theme::Palette::kBorder));
  toggle->setObjectName(id);
  toggle->setCheckable(true);
  toggle->setChecked(checked);
  toggle->setAccessibleName(label);
  QObject::connect(toggle, &QAbstractButton::clicked, toggle, [changed = std::move(changed)](bool value) {
    if (changed) changed(value);
  });
  return toggle;
}

QComboBox* select_control(const QString& id, const ChoicePairs& pairs, std::string_view current,
                          std::function<void(std::string)> changed, std::string_view style) {
  QComboBox* select = primitives::select_with_value(primitives::options_from_pairs(pairs), current);
  select->setObjectName(id);
  select->setProperty("style_name", qs(style));
  QObject::connect(select, &QComboBox::activated, select, [select, changed = std::move(changed)](int index) {
    if (changed && index >= 0) changed(select->itemData(index).toString().toStdString());
  });
  return select;
}

QWidget* window_select(const PanelEnv& env, const QString& label, const QString& id, const ChoicePairs& pairs,
                       std::string_view current, void (Document::*setter)(const std::string&)) {
  QPointer<Window> target(&env.window);
  return select_row(label, id, pairs, current, env.palette, [target, setter](std::string value) {
    if (target) ((*target).document().*setter)(value);
  });
}

QWidget* window_select_opt(const PanelEnv& env, const QString& label, const QString& id, const ChoicePairs& pairs,
                           std::string_view current, void (Document::*setter)(const std::optional<std::string>&)) {
  QPointer<Window> target(&env.window);
  return select_row(label, id, pairs, current, env.palette, [target, setter](std::string value) {
    if (target) ((*target).document().*setter)(std::optional<std::string>(std::move(value)));
  });
}

QWidget* window_slider(const PanelEnv& env, const SliderSpec& spec, SliderSetter setter) {
  QPointer<Window> target(&env.window);
  const double step = model::slider_step(spec.base_id).second;
  SliderHandlers handlers;
  handlers.drag_started = [target] {
    if (target) target->document().begin_gesture();
  };
  handlers.changed = [target, setter = std::move(setter), step](double value) {
    if (target) setter(*target, static_cast<float>(value), step);
  };
  handlers.drag_ended = [target] {
    if (target) target->document().commit_gesture();
  };
  return slider_block(spec, env.palette, std::move(handlers));
}

SliderSetter slider_setter(void (Document::*setter)(float, double)) {
  return [setter](Window& window, float value, double step) { (window.document().*setter)(value, step); };
}

void add_whole_number_sliders(const PanelEnv& env, std::initializer_list<WholeNumberSlider> sliders,
                              std::vector<QWidget*>& sections) {
  for (const WholeNumberSlider& s : sliders) {
    SliderSpec spec;
    spec.base_id = s.id;
    spec.label = s.label;
    spec.accessible_label = s.label;
    spec.minimum = 0;
    spec.maximum = s.maximum;
    spec.value = s.value;
    spec.value_text = whole_number(s.value);
    sections.push_back(window_slider(env, spec, slider_setter(s.setter)));
  }
}

QString whole_number(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0");
  return QString::number(static_cast<long long>(std::round(value)));
}

std::string shortest_decimal(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace marvokel::panels
