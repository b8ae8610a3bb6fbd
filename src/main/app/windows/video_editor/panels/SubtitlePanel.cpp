// The subtitle tab: generate, import or write subtitles, then style them.
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <fmt/format.h>

#include "app/system/Clipboard.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/TextStyles.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/panels/PanelKit.h"
#include "app/windows/video_editor/panels/SharedElements.h"
#include "common/text/Utf8.h"

namespace marvokel::panels {
namespace {

const ChoicePairs kSubtitleSizes = {{"small", "Small"}, {"medium", "Medium"}, {"large", "Large"}};
const ChoicePairs kSubtitlePositions = {{"bottom", "Bottom"}, {"top", "Top"}};
const ChoicePairs kBackgrounds = {{"dark", "Dark"}, {"light", "Light"}, {"none", "None"}};
const ChoicePairs kModels = {{"base", "Base"}, {"small", "Small"}, {"medium", "Medium"}};

struct ModelInfo {
  std::string_view name, description, download, memory;
};
constexpr ModelInfo kModelInfo[] = {{"base", "Fast, basic accuracy", "~142 MB", "~500 MB"},
                                    {"small", "Balanced speed and accuracy", "~466 MB", "~1 GB"},
                                    {"medium", "Slower, higher accuracy", "~1.5 GB", "~2.6 GB"}};

// "Import from File" and "Create Manually", then the format help.
void add_manual_sections(const PanelEnv& env, std::vector<QWidget*>& sections) {
  sections.push_back(row_of(
      {action_button(env, "subtitle-import", "Import from File", "file-up", [](Window& w) { w.commands().import_subtitles(); }),
       data_editor_button(env, "subtitle-create", "Create Manually", "edit-3", data_editor::DataKind::Subtitles)},
      8));
  sections.push_back(data_format_help(
      "Subtitle Data Format",
      "Subtitle data is a JSON file containing segments with start/end times (in seconds) and text content.",
      env.palette));
}

// Generate (form B) or Regenerate (form A): while a transcription runs,
// disabled with the spinner and its progress.
QWidget* transcribe_button(const PanelEnv& env, const QString& id, const QString& idle_label,
                           std::optional<std::string_view> idle_icon) {
  const video_editor::TranscriptionStatus& status = env.window.commands().transcription_status();
  const QString label = status.running() ? qs(generate_subtitles_button(status)) : idle_label;
  primitives::KitButton* button = primitives::button_from_id(env.provider, id);
  button->set_style_name("compact");
  button->setText(label);
  if (status.running()) {
    button->content()->addWidget(busy_label(label));
    button->setEnabled(false);
  } else {
    if (idle_icon) button->content()->addWidget(icon::icon_element(*idle_icon, 14));
    button->content()->addWidget(new QLabel(label));
  }
  QObject::connect(button, &QAbstractButton::clicked, button,
                   on_window(env.window, [](Window& w) { w.commands().start_transcription(); }));
  return button;
}

// Under the button after a failed run: its message, and while the model file
// is missing the models folder as a path to copy, where a person can put a
// downloaded model by hand.
void add_transcription_failure(const PanelEnv& env, QVBoxLayout* column) {
  const video_editor::TranscriptionStatus& status = env.window.commands().transcription_status();
  if (status.phase != video_editor::TranscriptionStatus::Phase::Failed) return;
  auto* message = panel_text(qs(status.message), 12, env.palette.qcolor(theme::Palette::kErrorText));
  message->setObjectName("subtitle-generate-error");
  message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(message);
  if (!status.missing_model) return;
  const QString folder = QString::fromStdString(text::sanitize_utf8(status.missing_model->parent_path().native()));
  auto* path = new QLineEdit(folder);
  path->setObjectName("subtitle-models-folder");
  path->setReadOnly(true);
  path->setAccessibleName("Models folder");
  path->setProperty("style_name", "compact");
  path->setCursorPosition(0);
  auto* copy = action_button(env, "subtitle-copy-models-folder", "Copy", "copy", [folder](Window&) {
    clipboard::write_text(folder.toStdString());
  });
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(path, 1);
  layout->addWidget(copy);
  column->addWidget(labeled_control("Models folder", row, env.palette));
}

// A button with what a failed run left under it.
QWidget* with_failure(const PanelEnv& env, QWidget* buttons) {
  auto* block = new QWidget;
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(buttons);
  add_transcription_failure(env, column);
  return block;
}

}  // namespace

QWidget* render_subtitle_panel(const PanelEnv& env, bool mic_audio) {
  Window& window = env.window;
  const model::SubtitleStyle& style = window.document().state().subtitle_style;
  const std::size_t segments = window.subtitle_segment_count().value_or(0);
  std::vector<QWidget*> sections;

  if (segments > 0) {
    auto* toggle = header_switch("Subtitles", "panel-toggle-Subtitles", style.visible, env.palette,
                                 [target = QPointer<Window>(&window)](bool value) {
                                   if (target) target->document().set_subtitles_visible(value);
                                 });
    sections.push_back(panel_header("Subtitles", "Show subtitles in your video", env.palette, toggle));
    if (!style.visible) {
      sections.push_back(primitives::body_text(
          "Subtitles are disabled. Enable them to show subtitles in your video.", env.palette));
      return panel_scaffold("subtitle", window.sidebar_scroll(), std::move(sections));
    }
    sections.push_back(
        window_select(env, "Size", "subtitle-font-size", kSubtitleSizes, style.font_size,
                      &Document::set_subtitle_font_size));
    sections.push_back(window_select(env, "Position", "subtitle-position", kSubtitlePositions, style.position,
                                     &Document::set_subtitle_position));
    sections.push_back(window_select(env, "Background", "subtitle-background", kBackgrounds, style.background_color,
                                     &Document::set_subtitle_background));
    sections.push_back(separator(env.palette));
    const QString summary = window.subtitle_summary() ? qs(*window.subtitle_summary())
                                                      : qs(fmt::format("{} segments", segments));
    QWidget* actions = row_of(
        {data_editor_button(env, "subtitle-edit-data", "Edit", "edit-3", data_editor::DataKind::Subtitles),
         action_button(env, "subtitle-import-data", "Import", "file-up", [](Window& w) { w.commands().import_subtitles(); })},
        8);
    sections.push_back(data_row("Subtitle Data", actions, summary, env.palette));
    auto* remove = action_button(env, "subtitle-delete", mic_audio ? "Delete" : "Delete Subtitles", std::nullopt,
                                 [](Window& w) { w.commands().remove_subtitles(); }, "danger-text");
    if (mic_audio) {
      QWidget* regenerate = transcribe_button(env, "subtitle-regenerate", "Regenerate", std::nullopt);
      sections.push_back(with_failure(env, row_of({regenerate, remove}, 8)));
    } else {
      sections.push_back(row_of({remove}, 8));
    }
    sections.push_back(row_of({action_button(env, "subtitle-reset", "Reset to defaults", std::nullopt,
                                             [](Window& w) { w.document().reset_subtitle_style(); }, "muted")},
                              8));
    return panel_scaffold("subtitle", window.sidebar_scroll(), std::move(sections));
  }

  if (!mic_audio) {
    sections.push_back(
        panel_header("Subtitles", "No microphone audio available. Import subtitles manually.", env.palette));
    sections.push_back(primitives::body_text(
        "You can add subtitles manually by importing a JSON/SRT file or creating them in the editor.", env.palette));
    add_manual_sections(env, sections);
    return panel_scaffold("subtitle", window.sidebar_scroll(), std::move(sections));
  }

  sections.push_back(panel_header("Subtitles", "Generate subtitles from microphone audio or import manually",
                                  env.palette));
  auto* model_block = new QWidget;
  auto* model_column = new QVBoxLayout(model_block);
  model_column->setContentsMargins(0, 0, 0, 0);
  model_column->setSpacing(8);
  QPointer<Window> target(&window);
  model_column->addWidget(select_row("Model", "subtitle-model", kModels, window.commands().transcription_model(), env.palette,
                                     [target](std::string value) {
                                       if (target) target->commands().set_transcription_model(value);
                                     }));
  for (const ModelInfo& info : kModelInfo) {
    if (info.name != window.commands().transcription_model()) continue;
    model_column->addWidget(primitives::description_text(qs(info.description), env.palette));
    model_column->addWidget(
        muted_line(qs(fmt::format("Download: {} (first time only) · Memory: {}", info.download, info.memory)),
                   env.palette));
  }
  sections.push_back(model_block);

  auto* prompt = new QLineEdit(window.transcription_prompt());
  prompt->setObjectName("subtitle-prompt");
  prompt->setPlaceholderText("Add context to improve accuracy...");
  prompt->setAccessibleName("Custom Prompt (optional)");
  prompt->setProperty("style_name", "compact");
  QObject::connect(prompt, &QLineEdit::textEdited, prompt, [target](const QString& text) {
    if (target) target->set_transcription_prompt(text);
  });
  auto* prompt_block = new QWidget;
  auto* prompt_column = new QVBoxLayout(prompt_block);
  prompt_column->setContentsMargins(0, 0, 0, 0);
  prompt_column->setSpacing(8);
  prompt_column->addWidget(labeled_control("Custom Prompt (optional)", prompt, env.palette));
  prompt_column->addWidget(
      primitives::description_text("Add context like speaker names, technical terms, or topics", env.palette));
  sections.push_back(prompt_block);

  sections.push_back(
      with_failure(env, row_of({transcribe_button(env, "subtitle-generate", "Generate Subtitles", "subtitles")}, 8)));

  auto* rule = new QWidget;
  auto* rule_row = new QHBoxLayout(rule);
  rule_row->setContentsMargins(0, 0, 0, 0);
  rule_row->setSpacing(8);
  rule_row->addWidget(separator(env.palette), 1, Qt::AlignVCenter);
  rule_row->addWidget(muted_line("or", env.palette), 0, Qt::AlignVCenter);
  rule_row->addWidget(separator(env.palette), 1, Qt::AlignVCenter);
  sections.push_back(rule);
  sections.push_back(primitives::body_text(
      "You can also add subtitles manually by importing a JSON/SRT file or creating them in the editor.",
      env.palette));
  add_manual_sections(env, sections);
  return panel_scaffold("subtitle", window.sidebar_scroll(), std::move(sections));
}

}  // namespace marvokel::panels
