#include "app/windows/settings/SettingRows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include <chrono>

#include <fmt/format.h>

#include "app/editor/wallpaper_sheet/FlowLayout.h"
#include "app/state/AppContext.h"
#include "app/system/hotkeys/ShortcutLabel.h"
#include "app/theme/Fonts.h"
#include "app/theme/Presets.h"
#include "app/theme/Theme.h"
#include "app/theme/color/FixedColors.h"
#include "app/ui/QtText.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/Inputs.h"
#include "app/util/file_naming/FileNaming.h"
#include "app/windows/settings/Devices.h"
#include "app/windows/settings/NamingTokens.h"
#include "app/windows/settings/SettingsStyle.h"
#include "app/windows/settings/SettingsWindow.h"
#include "app/ui/primitives/Switch.h"

namespace marvokel::settings {
namespace {

QString id_of(std::string_view key, std::string_view suffix) { return qs(fmt::format("{}-{}", key, suffix)); }

QWidget* row_box(QWidget* parent, QBoxLayout::Direction direction, int gap, QBoxLayout** layout_out) {
  auto* widget = new QWidget(parent);
  auto* layout = new QBoxLayout(direction, widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(gap);
  *layout_out = layout;
  return widget;
}

}  // namespace

std::string shortcut_button_label(std::string_view value, bool single_key, bool recording) {
  if (recording) return single_key ? "Press key..." : "Press keys...";
  if (value.empty()) return single_key ? "Press a key" : "Record shortcut";
  if (single_key && value.size() == 1) return std::string(1, static_cast<char>(std::toupper(value.front())));
  return hotkeys::shortcut_label(value);
}

RowBuilder::RowBuilder(SettingsWindow& window)
    : window_(window), palette_(theme::current_palette(window.context().theme)) {}

QWidget* RowBuilder::row(const SettingDescriptor& entry, bool on_shortcuts_page) {
  QWidget* widget = std::visit(
      [&](const auto& control) -> QWidget* {
        using T = std::decay_t<decltype(control)>;
        if constexpr (std::is_same_v<T, ToggleControl>) return common_row(entry, on_shortcuts_page, toggle(entry, control));
        else if constexpr (std::is_same_v<T, SelectControl>)
          return common_row(entry, on_shortcuts_page, select(entry, control));
        else if constexpr (std::is_same_v<T, NumberControl>) return number(entry, control);
        else if constexpr (std::is_same_v<T, TextControl>) return text(entry, control);
        else if constexpr (std::is_same_v<T, ShortcutControl>)
          return common_row(entry, on_shortcuts_page, shortcut(entry, control, on_shortcuts_page));
        else if constexpr (std::is_same_v<T, FolderControl>) return folder(entry, control.folder);
        else if constexpr (std::is_same_v<T, NamingPatternControl>) return naming_pattern();
        else if constexpr (std::is_same_v<T, TestConnectionControl>) return test_connection(entry);
        else if constexpr (std::is_same_v<T, RestHeadersControl>) return rest_headers(entry);
        else if constexpr (std::is_same_v<T, MicrophonePickerControl>) return microphone(entry);
        else return camera(entry);
      },
      entry.control);
  widget->setProperty("settingKey", qs(entry.key));
  return widget;
}

QWidget* RowBuilder::common_row(const SettingDescriptor& entry, bool on_shortcuts_page, QWidget* control) {
  QBoxLayout* layout = nullptr;
  auto* widget = row_box(nullptr, QBoxLayout::LeftToRight, 16, &layout);
  widget->setMinimumHeight(32);
  if (on_shortcuts_page) layout->setContentsMargins(0, 4, 0, 4);
  QBoxLayout* title_layout = nullptr;
  auto* title_block = row_box(widget, QBoxLayout::TopToBottom, 2, &title_layout);
  const bool is_shortcut = std::holds_alternative<ShortcutControl>(entry.control);
  title_layout->addWidget(
      styled_label(qs(entry.title), 14, is_shortcut ? 400 : 500, palette_.qcolor(theme::Palette::kText), title_block));
  if (!on_shortcuts_page)
    title_layout->addWidget(
        styled_label(qs(entry.description), 12, 400, palette_.qcolor(theme::Palette::kMutedText), title_block));
  title_block->setMinimumWidth(0);
  layout->addWidget(title_block, 1);
  layout->addWidget(control, 0, Qt::AlignVCenter);
  return widget;
}

QWidget* RowBuilder::toggle(const SettingDescriptor& entry, const ToggleControl& control) {
  const auto& settings = window_.working_copy();
  auto* button = new primitives::Switch(palette_.qcolor(theme::Palette::kAccent), palette_.qcolor(theme::Palette::kBorder));
  button->setObjectName(id_of(entry.key, "switch"));
  button->setChecked(control.get(settings));
  button->setEnabled(!(control.disabled_when && control.disabled_when(settings)));
  QObject::connect(button, &QAbstractButton::toggled, &window_,
                   [window = &window_, entry](bool on) { window->toggle_setting(entry, on); });
  return button;
}

QWidget* RowBuilder::select(const SettingDescriptor& entry, const SelectControl& control) {
  std::vector<primitives::SelectOption> options;
  if (control.choices) {
    for (const auto& choice : *control.choices) options.push_back({std::string(choice.value), std::string(choice.label)});
  } else {
    for (const auto& preset : theme::presets())
      options.push_back({std::string(preset.id), std::string(preset.display_name)});
  }
  auto* box = primitives::select_with_value(options, control.get(window_.working_copy()));
  box->setObjectName(id_of(entry.key, "select"));
  box->setFixedWidth(160);
  QObject::connect(box, &QComboBox::activated, &window_, [window = &window_, entry, box](int index) {
    if (index < 0) return window->select_setting(entry, std::nullopt);
    window->select_setting(entry, box->itemData(index).toString().toStdString());
  });
  return box;
}

QWidget* RowBuilder::number(const SettingDescriptor& entry, const NumberControl& control) {
  const double value = control.get(window_.working_copy());
  QBoxLayout* layout = nullptr;
  auto* widget = row_box(nullptr, QBoxLayout::TopToBottom, 12, &layout);
  layout->setContentsMargins(0, 8, 0, 8);
  QBoxLayout* top_layout = nullptr;
  auto* top = row_box(widget, QBoxLayout::LeftToRight, 16, &top_layout);
  top_layout->addWidget(styled_label(qs(entry.title), 14, 500, palette_.qcolor(theme::Palette::kText), top), 1);
  auto* shown = styled_label(QString::number(static_cast<long long>(round_half_away(value))), 14, 400,
                             palette_.qcolor(theme::Palette::kText), top);
  shown->setObjectName(id_of(entry.key, "value"));
  top_layout->addWidget(shown);
  layout->addWidget(top);

  // The slider works in whole steps; the handler snaps the reported value.
  const double step = control.step > 0 ? control.step : 1;
  auto* slider = new QSlider(Qt::Horizontal, widget);
  slider->setObjectName(id_of(entry.key, "slider"));
  slider->setRange(static_cast<int>(round_half_away(control.minimum / step)),
                   static_cast<int>(round_half_away(control.maximum / step)));
  slider->setValue(static_cast<int>(round_half_away(value / step)));
  const auto report = [window = &window_, entry, step, slider] { window->slide_setting(entry, slider->value() * step); };
  QObject::connect(slider, &QSlider::valueChanged, &window_, [slider, report] {
    if (!slider->isSliderDown()) report();
  });
  QObject::connect(slider, &QSlider::sliderReleased, &window_, report);
  layout->addWidget(slider);
  layout->addWidget(styled_label(qs(entry.description), 12, 400, palette_.qcolor(theme::Palette::kMutedText), widget));
  return widget;
}

QWidget* RowBuilder::text(const SettingDescriptor& entry, const TextControl& control) {
  QBoxLayout* layout = nullptr;
  auto* widget = row_box(nullptr, QBoxLayout::TopToBottom, 8, &layout);
  layout->setContentsMargins(0, 8, 0, 8);
  layout->addWidget(styled_label(qs(entry.title), 14, 500, palette_.qcolor(theme::Palette::kText), widget));
  const QString value = QString::fromStdString(control.get(window_.working_copy()));
  const std::string key(entry.key);
  const bool created = !window_.inputs_.contains(key) || !window_.inputs_[key];
  QLineEdit* input = window_.text_input(key, value);
  if (created) {
    if (control.placeholder) input->setPlaceholderText(qs(*control.placeholder));
    if (control.masked) input->setEchoMode(QLineEdit::Password);
    QObject::connect(input, &QLineEdit::textEdited, &window_,
                     [window = &window_, entry](const QString& typed) {
                       window->edit_text_setting(entry, typed.toStdString());
                     });
  }
  if (input->text() != value) input->setText(value);
  layout->addWidget(input);
  if (control.help)
    layout->addWidget(styled_label(qs(*control.help), 12, 400, palette_.qcolor(theme::Palette::kMutedText), widget));
  return widget;
}

QWidget* RowBuilder::shortcut(const SettingDescriptor& entry, const ShortcutControl& control, bool on_shortcuts_page) {
  const std::string value = control.get(window_.working_copy());
  const bool recording = window_.recording_key() && *window_.recording_key() == entry.key;
  QBoxLayout* layout = nullptr;
  auto* widget = row_box(nullptr, QBoxLayout::LeftToRight, 8, &layout);
  auto& provider = *window_.context().theme.provider();
  auto* button = primitives::button_from_str(provider, fmt::format("{}-shortcut", entry.key), widget);
  auto* label = styled_label(qs(shortcut_button_label(value, control.single_key, recording)), 13, 400,
                             palette_.qcolor(theme::Palette::kText), button);
  label->setWordWrap(false);
  label->setAlignment(Qt::AlignCenter);
  button->content()->addWidget(label);
  button->set_style_name("settings-secondary");
  const int width = on_shortcuts_page ? (control.single_key ? 64 : 144) : (control.single_key ? 80 : 180);
  button->setFixedWidth(width);
  QObject::connect(button, &QAbstractButton::clicked, &window_,
                   [window = &window_, key = std::string(entry.key)] { window->start_shortcut_recording(key); });
  layout->addWidget(button);
  if (!value.empty() && !recording) {
    auto* clear = primitives::muted_icon_button(provider, id_of(entry.key, "clear"), "x", 16, widget);
    clear->setToolTip("Clear shortcut");
    clear->setProperty("tooltipId", id_of(entry.key, "clear-tip"));
    QObject::connect(clear, &QAbstractButton::clicked, &window_,
                     [window = &window_, entry] { window->clear_shortcut(entry); });
    layout->addWidget(clear);
  }
  return widget;
}

QWidget* RowBuilder::folder(const SettingDescriptor& entry, FolderKind kind) {
  const auto& storage = window_.working_copy().storage;
  const std::string& path = kind == FolderKind::Screenshots ? storage.screenshots_path : storage.recordings_path;
  auto& provider = *window_.context().theme.provider();
  QBoxLayout* layout = nullptr;
  auto* widget = row_box(nullptr, QBoxLayout::TopToBottom, 8, &layout);
  // Both folder rows share this heading; their ids tell them apart.
  auto* heading = styled_label(QString("Save Location"), 14, 500, palette_.qcolor(theme::Palette::kText), widget);
  heading->setObjectName(id_of(entry.key, "title"));
  layout->addWidget(heading);
  QBoxLayout* line_layout = nullptr;
  auto* line = row_box(widget, QBoxLayout::LeftToRight, 8, &line_layout);
  auto* shown = styled_label(path.empty() ? QString("Default location") : QString::fromStdString(path), 12, 400,
                             palette_.qcolor(path.empty() ? theme::Palette::kMutedText : theme::Palette::kText), line);
  shown->setObjectName(id_of(entry.key, "path"));
  shown->setContentsMargins(10, 7, 10, 7);
  shown->setStyleSheet(QString("background:%1;border-radius:6px;").arg(palette_.qcolor(theme::Palette::kField).name()));
  line_layout->addWidget(shown, 1);
  auto* browse =
      primitives::icon_text_button(provider, id_of(entry.key, "browse"), "folder-open", 16, "Choose folder", 6, line);
  browse->set_style_name("settings-secondary");
  browse->setToolTip("Choose folder");
  browse->setProperty("tooltipId", id_of(entry.key, "browse-tip"));
  QObject::connect(browse, &QAbstractButton::clicked, &window_,
                   [window = &window_, kind] { window->choose_folder(kind); });
  line_layout->addWidget(browse);
  if (!path.empty()) {
    auto* reset =
        primitives::icon_text_button(provider, id_of(entry.key, "reset"), "rotate-ccw", 16, "Reset to default", 6, line);
    reset->set_style_name("settings-secondary");
    reset->setToolTip("Reset to default");
    reset->setProperty("tooltipId", id_of(entry.key, "reset-tip"));
    QObject::connect(reset, &QAbstractButton::clicked, &window_,
                     [window = &window_, kind] { window->reset_folder(kind); });
    line_layout->addWidget(reset);
  }
  layout->addWidget(line);
  return widget;
}

QWidget* RowBuilder::naming_pattern() {
  auto& provider = *window_.context().theme.provider();
  const std::string pattern = window_.working_copy().storage.naming_pattern;
  const auto now = file_naming::local_date_time(std::chrono::system_clock::now());
  const auto help = naming_token_help(now);

  QBoxLayout* layout = nullptr;
  auto* widget = row_box(nullptr, QBoxLayout::TopToBottom, 8, &layout);
  QBoxLayout* header_layout = nullptr;
  auto* header = row_box(widget, QBoxLayout::LeftToRight, 8, &header_layout);
  header_layout->addWidget(styled_label("Naming Pattern", 14, 500, palette_.qcolor(theme::Palette::kText), header));
  auto* help_button = primitives::muted_icon_button(provider, "naming-pattern-help", "help-circle", 16, header);
  help_button->setToolTip(naming_token_tooltip(naming_token_lines(help), palette_.qcolor(theme::Palette::kField),
                                               palette_.qcolor(theme::Palette::kMutedText)));
  QObject::connect(help_button, &QAbstractButton::clicked, &window_, [window = &window_] { window->toggle_naming_tokens(); });
  header_layout->addWidget(help_button);
  auto* reset =
      primitives::icon_text_button(provider, "naming-pattern-reset", "rotate-ccw", 16, "Reset to default", 6, header);
  reset->set_style_name("muted");
  reset->setToolTip("Reset to default");
  reset->setProperty("tooltipId", "naming-pattern-reset-tip");
  QObject::connect(reset, &QAbstractButton::clicked, &window_, [window = &window_] { window->reset_naming_pattern(); });
  header_layout->addWidget(reset);
  header_layout->addStretch(1);
  layout->addWidget(header);

  const std::string key = "storage.namingPattern";
  const bool created = !window_.inputs_.contains(key) || !window_.inputs_[key];
  QLineEdit* input = window_.text_input(key, QString::fromStdString(pattern));
  if (created) {
    input->setPlaceholderText(qs(config::kDefaultNamingPattern));
    QObject::connect(input, &QLineEdit::textEdited, &window_,
                     [window = &window_](const QString& typed) { window->edit_naming_pattern(typed.toStdString()); });
  }
  if (input->text() != QString::fromStdString(pattern)) input->setText(QString::fromStdString(pattern));
  layout->addWidget(input);

  if (window_.naming_tokens_shown()) {
    // The chips wrap: on one row they would widen the page past its window.
    auto* chips = new QWidget(widget);
    auto* chips_layout = new wallpaper_sheet::FlowLayout(6, chips);
    chips->setObjectName("naming-tokens");
    for (const auto& token : help) {
      auto* chip = primitives::button_from_str(provider, fmt::format("naming-token-{}", token.token), chips);
      chip->set_style_name("compact");
      auto* label = styled_label(qs(fmt::format("{} → {}", token.description, token.example)), 12, 400,
                                 palette_.qcolor(theme::Palette::kMutedText), chip);
      label->setWordWrap(false);
      chip->content()->addWidget(label);
      QObject::connect(chip, &QAbstractButton::clicked, &window_,
                       [window = &window_, token = token.token] { window->insert_naming_token(token); });
      chips_layout->addWidget(chip);
    }
    layout->addWidget(chips);
  }

  if (const auto problem = naming_pattern_problem(pattern)) {
    auto* message = styled_label(qs(*problem), 14, 400, kDangerText, widget);
    message->setObjectName("naming-pattern-error");
    layout->addWidget(message);
  }

  QBoxLayout* preview_layout = nullptr;
  auto* preview = row_box(widget, QBoxLayout::LeftToRight, 4, &preview_layout);
  preview_layout->addWidget(styled_label("Preview:", 14, 400, palette_.qcolor(theme::Palette::kText), preview));
  auto* chip = styled_label(
      qs(file_naming::expand_pattern(pattern, file_naming::kScreenshotWord, "png", now)), 12, 400,
      palette_.qcolor(theme::Palette::kText), preview);
  chip->setObjectName("naming-pattern-preview");
  chip->setWordWrap(false);
  QFont mono = chip->font();
  mono.setFamilies(theme::geist_mono_families());
  chip->setFont(mono);
  chip->setContentsMargins(6, 2, 6, 2);
  chip->setStyleSheet(QString("background:%1;border-radius:1.5px;").arg(palette_.qcolor(theme::Palette::kField).name()));
  preview_layout->addWidget(chip);
  preview_layout->addStretch(1);
  layout->addWidget(preview);
  return widget;
}

QWidget* RowBuilder::test_connection(const SettingDescriptor& entry) {
  auto& provider = *window_.context().theme.provider();
  const std::uint8_t state = window_.connection_test().test_state();
  const bool incomplete = provider_incomplete(window_.working_copy());
  QBoxLayout* layout = nullptr;
  auto* widget = row_box(nullptr, QBoxLayout::LeftToRight, 12, &layout);
  layout->setContentsMargins(0, 8, 0, 8);
  auto* button = primitives::button_from_str(provider, fmt::format("{}-test", entry.key), widget);
  button->set_style_name("settings-secondary");
  button->content()->setSpacing(8);
  if (state == 1) {
    button->content()->addWidget(new icon::Loader("loader-2-spinner", 16, button));
  } else if (state == 2 || state == 3) {
    button->content()->addWidget(icon::icon_element(state == 2 ? "check-circle" : "x-circle", 16, button));
  }
  auto* label = styled_label("Test Connection", 13, 500, palette_.qcolor(theme::Palette::kText), button);
  label->setWordWrap(false);
  button->content()->addWidget(label);
  button->setEnabled(state != 1 && !incomplete);
  QObject::connect(button, &QAbstractButton::clicked, &window_, [window = &window_] {
    window->connection_test().start_connection_test(window->working_copy().cloud);
  });
  layout->addWidget(button);
  if (state == 2) {
    auto* message = styled_label("Connection successful!", 14, 400, kSuccessText, widget);
    message->setObjectName("cloud-test-message");
    layout->addWidget(message);
  } else if (state == 3) {
    auto* message = styled_label(qs(window_.connection_test().test_error().value_or("Connection failed")), 14, 400, kDangerText, widget);
    message->setObjectName("cloud-test-message");
    layout->addWidget(message);
  }
  if (incomplete) {
    auto* hint = styled_label("Fill in all required fields first", 12, 400, palette_.qcolor(theme::Palette::kMutedText),
                              widget);
    hint->setObjectName("cloud-test-hint");
    layout->addWidget(hint);
  }
  layout->addStretch(1);
  return widget;
}

QWidget* RowBuilder::rest_headers(const SettingDescriptor& entry) {
  auto& provider = *window_.context().theme.provider();
  QBoxLayout* layout = nullptr;
  auto* widget = row_box(nullptr, QBoxLayout::TopToBottom, 8, &layout);
  layout->addWidget(entry_heading(entry));
  const auto& headers = window_.working_copy().cloud.rest.headers;
  for (std::size_t index = 0; index < headers.size(); ++index) {
    QBoxLayout* line_layout = nullptr;
    auto* line = row_box(widget, QBoxLayout::LeftToRight, 8, &line_layout);
    const auto field = [&](std::string_view part, const std::string& value, const char* placeholder, bool is_key) {
      const std::string key = fmt::format("cloud.rest.headers.{}.{}", index, part);
      const bool created = !window_.inputs_.contains(key) || !window_.inputs_[key];
      QLineEdit* input = window_.text_input(key, QString::fromStdString(value));
      if (created) {
        input->setPlaceholderText(placeholder);
        QObject::connect(input, &QLineEdit::textEdited, &window_,
                         [window = &window_, index, is_key](const QString& typed) {
                           if (is_key) window->edit_rest_header_key(index, typed.toStdString());
                           else window->edit_rest_header_value(index, typed.toStdString());
                         });
      }
      if (input->text() != QString::fromStdString(value)) input->setText(QString::fromStdString(value));
      line_layout->addWidget(input, 1);
    };
    field("key", headers[index].key, "Header", true);
    field("value", headers[index].value, "Value", false);
    auto* remove =
        primitives::small_icon_button(provider, qs(fmt::format("rest-header-remove-{}", index)), "trash-2", line);
    remove->set_style_name("danger");
    remove->setToolTip("Remove header");
    remove->setProperty("tooltipId", qs(fmt::format("rest-header-remove-{}-tip", index)));
    QObject::connect(remove, &QAbstractButton::clicked, &window_,
                     [window = &window_, index] { window->remove_rest_header(index); });
    line_layout->addWidget(remove);
    layout->addWidget(line);
  }
  auto* add = primitives::icon_text_button(provider, "rest-header-add", "plus", 14, "Add header", 6, widget);
  add->set_style_name("settings-secondary");
  QObject::connect(add, &QAbstractButton::clicked, &window_, [window = &window_] { window->add_rest_header(); });
  layout->addWidget(add, 0, Qt::AlignLeft);
  return widget;
}

QWidget* RowBuilder::entry_heading(const SettingDescriptor& entry) {
  QBoxLayout* layout = nullptr;
  auto* block = row_box(nullptr, QBoxLayout::TopToBottom, 2, &layout);
  layout->addWidget(styled_label(qs(entry.title), 14, 500, palette_.qcolor(theme::Palette::kText), block));
  layout->addWidget(styled_label(qs(entry.description), 12, 400, palette_.qcolor(theme::Palette::kMutedText), block));
  return block;
}

QWidget* RowBuilder::microphone(const SettingDescriptor& entry) {
  auto& provider = *window_.context().theme.provider();
  QBoxLayout* layout = nullptr;
  auto* widget = row_box(nullptr, QBoxLayout::TopToBottom, 12, &layout);
  layout->setContentsMargins(0, 8, 0, 8);
  layout->addWidget(entry_heading(entry));
  layout->addWidget(render_device_picker(window_, "devices-microphone", false));
  const bool running = mic_test_running_now();
  QBoxLayout* line_layout = nullptr;
  auto* line = row_box(widget, QBoxLayout::LeftToRight, 12, &line_layout);
  auto* test = primitives::button_from_str(provider, "devices-mic-test", line);
  test->set_style_name("settings-secondary");
  test->content()->addWidget(styled_label(running ? "Stop Test" : "Mic Test", 13, 500,
                                          palette_.qcolor(theme::Palette::kText), test));
  QObject::connect(test, &QAbstractButton::clicked, &window_, [window = &window_] { window->toggle_mic_test(); });
  line_layout->addWidget(test);
  if (running) {
    auto* meter = new LevelMeter(palette_.qcolor(theme::Palette::kAccent), palette_.qcolor(theme::Palette::kBorder),
                                 line);
    meter->setObjectName("devices-mic-meter");
    line_layout->addWidget(meter, 1);
  } else {
    line_layout->addStretch(1);
  }
  layout->addWidget(line);
  if (running)
    layout->addWidget(styled_label("Speak into your microphone — the meter should react to your voice", 12, 400,
                                   palette_.qcolor(theme::Palette::kMutedText), widget));
  return widget;
}

QWidget* RowBuilder::camera(const SettingDescriptor& entry) {
  auto& provider = *window_.context().theme.provider();
  QBoxLayout* layout = nullptr;
  auto* widget = row_box(nullptr, QBoxLayout::TopToBottom, 12, &layout);
  layout->setContentsMargins(0, 8, 0, 8);
  layout->addWidget(entry_heading(entry));
  layout->addWidget(render_device_picker(window_, "devices-camera", true));

  QBoxLayout* mirror_layout = nullptr;
  auto* mirror = row_box(widget, QBoxLayout::LeftToRight, 16, &mirror_layout);
  QBoxLayout* text_layout = nullptr;
  auto* texts = row_box(mirror, QBoxLayout::TopToBottom, 2, &text_layout);
  text_layout->addWidget(styled_label("Mirror camera", 14, 500, palette_.qcolor(theme::Palette::kText), texts));
  text_layout->addWidget(styled_label("Flip the camera horizontally in previews and recordings", 12, 400,
                                      palette_.qcolor(theme::Palette::kMutedText), texts));
  mirror_layout->addWidget(texts, 1);
  auto* flip = new primitives::Switch(palette_.qcolor(theme::Palette::kAccent), palette_.qcolor(theme::Palette::kBorder), mirror);
  flip->setObjectName("devices-camera-mirror");
  flip->setChecked(window_.working_copy().recording.camera.flipped);
  QObject::connect(flip, &QAbstractButton::toggled, &window_, [window = &window_](bool on) { window->set_camera_mirror(on); });
  mirror_layout->addWidget(flip);
  layout->addWidget(mirror);

  const bool shown = camera_preview_running_now();
  QBoxLayout* line_layout = nullptr;
  auto* line = row_box(widget, QBoxLayout::LeftToRight, 12, &line_layout);
  auto* test = primitives::button_from_str(provider, "devices-camera-test", line);
  test->set_style_name("settings-secondary");
  test->content()->addWidget(styled_label(shown ? "Stop Test" : "Test Video", 13, 500,
                                          palette_.qcolor(theme::Palette::kText), test));
  QObject::connect(test, &QAbstractButton::clicked, &window_, [window = &window_] { window->toggle_camera_preview(); });
  line_layout->addWidget(test);
  line_layout->addStretch(1);
  layout->addWidget(line);
  if (shown)
    layout->addWidget(styled_label("The camera preview opens in a floating window — the same one shown while recording",
                                   12, 400, palette_.qcolor(theme::Palette::kMutedText), widget));
  return widget;
}

}  // namespace marvokel::settings
