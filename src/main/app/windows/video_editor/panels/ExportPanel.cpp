#include "app/windows/video_editor/panels/ExportPanel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/capture/MinutesSeconds.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/Panels.h"
#include "app/ui/primitives/TextStyles.h"
#include "app/windows/video_editor/commands/ExportProgress.h"
#include "app/windows/video_editor/panels/PanelFormat.h"
#include "app/windows/video_editor/panels/PanelKit.h"

namespace marvokel::panels {
namespace {


QLabel* heading(const QString& text, const theme::Palette& palette) {
  return sized_text(text, 14, palette.qcolor(theme::Palette::kText), 500);
}
QLabel* muted(const QString& text, const theme::Palette& palette) {
  auto* label = sized_text(text, 12, palette.qcolor(theme::Palette::kMutedText));
  label->setWordWrap(true);
  return label;
}

QWidget* spread_row(QWidget* left, QWidget* right) {
  auto* row_widget = new QWidget;
  auto* row = new QHBoxLayout(row_widget);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(left, 1);
  if (right) row->addWidget(right, 0, Qt::AlignVCenter);
  return row_widget;
}

QProgressBar* progress_bar(const QString& id, std::optional<int> value) {
  auto* bar = new QProgressBar;
  bar->setObjectName(id);
  bar->setTextVisible(false);
  if (value) {
    bar->setRange(0, 100);
    bar->setValue(*value);
  } else {
    bar->setRange(0, 0);  // indeterminate
  }
  return bar;
}

ChoicePairs filtered(const ChoicePairs& table, std::string_view format, std::string model::ExportSettings::*field) {
  ChoicePairs allowed;
  for (const auto& pair : table) {
    model::ExportSettings probe;
    probe.format = std::string(format);
    probe.*field = pair.first;
    model::ExportSettings::normalize(probe);
    if (probe.*field == pair.first && probe.format == format) allowed.push_back(pair);
  }
  return allowed;
}

// The resolution choice with the size the file will have beneath it, in the
// text colour: the choices' labels name the presets' sizes, which a file
// smaller than the preset or of another shape does not get.
QWidget* resolution_field(const ExportPanelModel& model, const theme::Palette& palette,
                          std::function<void(std::string)> changed) {
  QWidget* row = select_row("Resolution", "export-resolution", allowed_resolutions(model.settings.format),
                            model.settings.resolution, palette, std::move(changed));
  if (!model.output_size) return row;
  auto* block = new QWidget;
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  layout->addWidget(row);
  auto* size = panel_text(qs(*model.output_size), 13, palette.qcolor(theme::Palette::kText), 500);
  size->setObjectName("export-output-size");
  size->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(size);
  return block;
}

// The size, frame rate and sound the file gets, with how its sound is converted.
QWidget* output_summary(const ExportPanelModel& model, const theme::Palette& palette) {
  auto* block = new QWidget;
  block->setObjectName("export-output");
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  auto* summary = muted(qs(model.output_summary), palette);
  summary->setObjectName("export-output-summary");
  summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(summary);
  if (model.output_note) {
    auto* note = muted(qs(*model.output_note), palette);
    note->setObjectName("export-output-note");
    layout->addWidget(note);
  }
  return block;
}

template <typename F>
std::function<void()> bind0(const F& f) {
  return [f] {
    if (f) f();
  };
}

QWidget* export_action(const ExportPanelModel& model, const ExportPanelActions& actions,
                       const theme::ThemeProvider& provider, const theme::Palette& palette) {
  if (!model.exporting) {
    auto* start = compact_button(provider, "export-start", qs(export_button_label(model.settings.format)));
    QObject::connect(start, &QAbstractButton::clicked, start, bind0(actions.start_export));
    return start;
  }
  if (model.cancel_requested) return heading("Canceling...", palette);
  auto* block = new QWidget;
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* percent = muted(qs(format_progress_percent(model.progress)), palette);
  percent->setObjectName("video-export-panel-percent");
  layout->addWidget(spread_row(heading("Exporting...", palette), percent));
  layout->addWidget(progress_bar("video-export-panel-progress",
                                 static_cast<int>(std::clamp(model.progress * 100.0f, 0.0f, 100.0f))));
  const QString elapsed = qs(capture::format_minutes_seconds(model.elapsed_seconds) + " elapsed");
  const QString remaining =
      model.remaining_seconds
          ? qs(capture::format_minutes_seconds(video_editor::remaining_whole_seconds(*model.remaining_seconds)) +
               " remaining")
          : QString("Calculating...");
  layout->addWidget(spread_row(muted(elapsed, palette), muted(remaining, palette)));
  auto* cancel = compact_button(provider, "export-cancel", "Cancel", "x", 14);
  QObject::connect(cancel, &QAbstractButton::clicked, cancel, bind0(actions.cancel_export));
  layout->addWidget(cancel, 0, Qt::AlignLeft);
  return block;
}

QWidget* cloud_status(const ExportPanelModel& model, const ExportPanelActions& actions,
                      const theme::ThemeProvider& provider, const theme::Palette& palette) {
  switch (model.upload) {
    case UploadStatus::none:
      return nullptr;
    case UploadStatus::uploading: {
      auto* block = new QWidget;
      auto* layout = new QVBoxLayout(block);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(8);
      layout->addWidget(primitives::description_text("Uploading to cloud...", palette));
      layout->addWidget(progress_bar("export-cloud-progress", std::nullopt));
      auto* cancel = compact_button(provider, "export-cloud-cancel", "Cancel");
      QObject::connect(cancel, &QAbstractButton::clicked, cancel, bind0(actions.dismiss_cloud_status));
      layout->addWidget(cancel, 0, Qt::AlignLeft);
      return block;
    }
    case UploadStatus::uploaded: {
      if (!model.share_link) return nullptr;
      auto* block = new QWidget;
      auto* layout = new QVBoxLayout(block);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(8);
      layout->addWidget(primitives::icon_label("check", 14, new QLabel("Uploaded to cloud"), 8,
                                               primitives::IconSide::first));
      auto* link = muted(qs(*model.share_link), palette);
      link->setObjectName("export-cloud-link");
      link->setTextInteractionFlags(Qt::TextSelectableByMouse);
      layout->addWidget(link);
      auto* buttons = new QWidget;
      auto* row = new QHBoxLayout(buttons);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(8);
      auto* copy = model.link_recently_copied ? compact_button(provider, "export-cloud-copy", "Copied", "check")
                                              : compact_button(provider, "export-cloud-copy", "Copy", "copy");
      QObject::connect(copy, &QAbstractButton::clicked, copy, bind0(actions.copy_share_link));
      auto* open = compact_button(provider, "export-cloud-open", "Open", "external-link");
      QObject::connect(open, &QAbstractButton::clicked, open, bind0(actions.open_share_link));
      row->addWidget(copy);
      row->addWidget(open);
      row->addStretch(1);
      layout->addWidget(buttons);
      return block;
    }
    case UploadStatus::failed:
      return primitives::description_text("Cloud upload failed. Please try again.", palette);
  }
  return nullptr;
}

}  // namespace

const ChoicePairs& export_format_choices() {
  static const ChoicePairs pairs{{"mp4", "MP4"}, {"gif", "GIF"}};
  return pairs;
}

const ChoicePairs& export_resolution_choices() {
  static const ChoicePairs pairs{{"original", "Original"},
                                 {"4k", "4K (3840x2160)"},
                                 {"1080p", "1080p (1920x1080)"},
                                 {"720p", "720p (1280x720)"},
                                 {"480p", "480p (854x480)"}};
  return pairs;
}

const ChoicePairs& export_quality_choices() {
  static const ChoicePairs pairs{{"studio", "Studio"}, {"social", "Social Media"}, {"web", "Web"}, {"web-low", "Web (Low)"}};
  return pairs;
}

const ChoicePairs& export_frame_rate_choices() {
  static const ChoicePairs pairs{{"60", "60 FPS"}, {"50", "50 FPS"}, {"30", "30 FPS"}, {"25", "25 FPS"},
                                 {"24", "24 FPS"}, {"20", "20 FPS"}, {"10", "10 FPS"}};
  return pairs;
}

ChoicePairs allowed_resolutions(std::string_view format) {
  return filtered(export_resolution_choices(), format, &model::ExportSettings::resolution);
}

ChoicePairs allowed_frame_rates(std::string_view format) {
  return filtered(export_frame_rate_choices(), format, &model::ExportSettings::frame_rate);
}

std::string_view export_button_label(std::string_view format) { return format == "gif" ? "Export GIF" : "Export Video"; }

namespace {

constexpr std::uint32_t kExportSampleRate = 48000;

// 44100 -> "44.1 kHz", 48000 -> "48 kHz".
std::string kilohertz(std::uint32_t rate) {
  std::string text = fmt::format("{:.2f}", rate / 1000.0);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text + " kHz";
}

// "5.1(side)" -> "5.1".
std::string layout_name(std::string_view layout) { return std::string(layout.substr(0, layout.find('('))); }

bool exports_sound(const ExportOutputFacts& facts) { return facts.sound && !facts.gif; }

}  // namespace

std::string export_output_summary(const ExportOutputFacts& facts) {
  std::string text = "The file: ";
  if (facts.size) text += fmt::format("{}x{}, ", facts.size->first, facts.size->second);
  text += fmt::format("{} FPS, ", facts.frame_rate);
  text += exports_sound(facts) ? "AAC stereo, " + kilohertz(kExportSampleRate) : std::string("no sound");
  return text;
}

std::optional<std::string> export_output_size(const ExportOutputFacts& facts) {
  if (!facts.size) return std::nullopt;
  return fmt::format("The file will be {}x{}", facts.size->first, facts.size->second);
}

std::optional<std::string> export_output_note(const ExportOutputFacts& facts) {
  if (!exports_sound(facts)) return std::nullopt;
  std::vector<std::string> layouts;
  std::vector<std::uint32_t> rates;
  std::vector<std::uint32_t> stream_counts;  // of sources with more than one
  for (const decoder::SoundFormat& source : facts.sources) {
    if (source.audio_streams > 1 && std::ranges::find(stream_counts, source.audio_streams) == stream_counts.end())
      stream_counts.push_back(source.audio_streams);
    const std::string layout = layout_name(source.layout);
    if (!layout.empty() && layout != "stereo" && std::ranges::find(layouts, layout) == layouts.end())
      layouts.push_back(layout);
    if (source.sample_rate != 0 && source.sample_rate != kExportSampleRate &&
        std::ranges::find(rates, source.sample_rate) == rates.end())
      rates.push_back(source.sample_rate);
  }
  std::vector<std::string> sentences;
  for (std::uint32_t count : stream_counts)
    sentences.push_back(fmt::format("Only the first of the file's {} audio tracks is exported.", count));
  for (const std::string& layout : layouts) sentences.push_back(fmt::format("{} sound is mixed to stereo.", layout));
  for (std::uint32_t rate : rates)
    sentences.push_back(fmt::format("{} sound is resampled to {}.", kilohertz(rate), kilohertz(kExportSampleRate)));
  if (sentences.empty()) return std::nullopt;
  return fmt::format("{}", fmt::join(sentences, " "));
}

QWidget* render_cloud_upload_toggle(bool checked, const theme::Palette& palette, std::function<void(bool)> changed) {
  return switch_row("Upload to cloud after export", "export-upload-cloud", checked, palette, std::move(changed));
}

QWidget* build_export_panel(const ExportPanelModel& model, const ExportPanelActions& actions,
                            const theme::ThemeProvider& provider, const theme::Palette& palette,
                            SharedScroll fields_scroll) {
  auto* root = new QWidget;
  root->setObjectName("video-export-panel");
  root->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  const model::ExportSettings& s = model.settings;
  auto chooser = [choose = actions.choose](ExportField field) {
    return [choose, field](std::string value) {
      if (choose) choose(field, std::move(value));
    };
  };
  std::vector<QWidget*> fields{
      panel_header("Export Settings", "Configure video export options", palette),
      select_row("Format", "export-format", export_format_choices(), s.format, palette, chooser(ExportField::format)),
      resolution_field(model, palette, chooser(ExportField::resolution)),
      select_row("Compression", "export-quality", export_quality_choices(), s.quality_preset, palette,
                 chooser(ExportField::quality)),
      select_row("Frame Rate", "export-frame-rate", allowed_frame_rates(s.format), s.frame_rate, palette,
                 chooser(ExportField::frame_rate)),
      output_summary(model, palette),
  };
  layout->addWidget(new SectionScroll("video-export-settings", "video-export-field-", std::move(fields),
                                      std::move(fields_scroll)),
                    1);

  auto* footer = new QFrame;
  footer->setObjectName("video-export-footer");
  footer->setFrameShape(QFrame::NoFrame);
  footer->setStyleSheet(QString("QFrame#video-export-footer { border-top: 1px solid %1; }")
                            .arg(palette.qcolor(theme::Palette::kBorder).name(QColor::HexArgb)));
  auto* footer_layout = new QVBoxLayout(footer);
  footer_layout->setContentsMargins(16, 16, 16, 16);
  footer_layout->setSpacing(12);
  auto forward = [](const std::function<void(bool)>& f) {
    return [f](bool value) {
      if (f) f(value);
    };
  };
  footer_layout->addWidget(switch_row("Show in folder after export", "export-open-in-finder", s.open_in_finder, palette,
                                      forward(actions.set_open_in_finder)));
  footer_layout->addWidget(render_cloud_upload_toggle(model.cloud_configured && model.upload_after_export, palette,
                                                      forward(actions.set_upload_after_export)));
  if (!model.cloud_configured)
    footer_layout->addWidget(muted("Configure cloud storage in Settings to enable.", palette));
  if (QWidget* status = cloud_status(model, actions, provider, palette)) footer_layout->addWidget(status);
  footer_layout->addWidget(export_action(model, actions, provider, palette));
  if (model.status_text) {
    auto* caption = muted(qs(*model.status_text), palette);
    caption->setObjectName("video-export-status");
    footer_layout->addWidget(caption);
  }
  layout->addWidget(footer);
  return root;
}

}  // namespace marvokel::panels
