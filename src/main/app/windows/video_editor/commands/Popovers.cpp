// The title bar's export indicator and the content of its two popovers:
// Project Info and the export progress.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/capture/MinutesSeconds.h"
#include "app/state/AppContext.h"
#include "app/theme/Theme.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/Panels.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/panels/PanelFormat.h"
#include "app/windows/video_editor/panels/PanelKit.h"

namespace marvokel::video_editor {

namespace {

using panels::sized_text;

constexpr int kIndicatorSize = 16;

// The indicator's ring: a faint full circle and the progress arc over it.
class ProgressRing : public QWidget {
 public:
  ProgressRing(float progress, QColor track, QColor arc) : progress_(progress), track_(track), arc_(arc) {
    setFixedSize(kIndicatorSize, kIndicatorSize);
  }
  float progress() const { return progress_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(track_, 2));
    painter.drawEllipse(ring);
    if (progress_ > 0) {
      painter.setPen(QPen(arc_, 2, Qt::SolidLine, Qt::RoundCap));
      painter.drawArc(ring, 90 * 16, -static_cast<int>(std::clamp(progress_, 0.0f, 1.0f) * 360 * 16));
    }
  }

 private:
  float progress_;
  QColor track_, arc_;
};

// A round badge holding the check icon.
QWidget* check_badge(int size, const QColor& color) {
  auto* badge = new QWidget;
  badge->setFixedSize(size, size);
  badge->setStyleSheet(QString("background: %1; border-radius: %2px;").arg(color.name(QColor::HexArgb)).arg(size / 2));
  auto* layout = new QHBoxLayout(badge);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(primitives::check_mark(true), 0, Qt::AlignCenter);
  return badge;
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

}  // namespace

QWidget* VideoEditorWindow::render_export_indicator() {
  const theme::Palette palette = context_ ? theme::current_palette(context_->theme) : theme::Palette{};
  const auto now = std::chrono::steady_clock::now();
  const ExportState& exported = commands_->export_state();
  QWidget* trigger;
  if (recent(exported.completed_at, now, kExportCompleteShown)) {
    trigger = check_badge(kIndicatorSize, palette.qcolor(theme::Palette::kAccentSoft));
  } else {
    QColor track = palette.qcolor(theme::Palette::kNeutral);
    track.setAlphaF(track.alphaF() * 0.3f);
    trigger = new ProgressRing(exported.progress_shown, track, palette.qcolor(theme::Palette::kAccent));
  }
  trigger->setObjectName("video-export-indicator");
  return trigger;
}

QWidget* VideoEditorWindow::render_export_popover(std::string_view id) {
  // The window's own theme context when it has no application's (as the panels do).
  state::AppContext& context = panel_context();
  if (!context.theme.provider()) return nullptr;
  const theme::Palette palette = theme::current_palette(context.theme);
  const theme::ThemeProvider& provider = *context.theme.provider();
  const QColor text = palette.qcolor(theme::Palette::kText);
  const QColor muted = palette.qcolor(theme::Palette::kMutedText);
  const auto now = std::chrono::steady_clock::now();
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(8);

  if (id == "video-export-indicator") {
    content->setFixedWidth(256);
    const ExportState& exported = commands_->export_state();
    if (recent(exported.completed_at, now, kExportCompleteShown)) {
      layout->addWidget(spread_row(check_badge(20, palette.qcolor(theme::Palette::kAccentSoft)),
                                   sized_text("Export Complete", 14, text, 500)));
    } else if (exported.cancel_flag && exported.cancel_flag->load()) {
      layout->addWidget(sized_text("Canceling...", 14, text, 500));
    } else if (exported.exporting) {
      const float progress = exported.progress_shown;
      auto* percent = sized_text(QString::fromStdString(panels::format_progress_percent(progress)), 12, muted);
      percent->setObjectName("video-export-popover-percent");
      layout->addWidget(spread_row(sized_text("Exporting...", 14, text, 500), percent));
      auto* bar = new QProgressBar;
      bar->setObjectName("video-export-popover-progress");
      bar->setTextVisible(false);
      bar->setRange(0, 100);
      bar->setValue(static_cast<int>(std::clamp(progress * 100.0f, 0.0f, 100.0f)));
      layout->addWidget(bar);
      const QString elapsed = QString::fromStdString(
          capture::format_minutes_seconds(whole_seconds_since(exported.started_at, now)) + " elapsed");
      const QString remaining =
          exported.remaining
              ? QString::fromStdString(capture::format_minutes_seconds(remaining_whole_seconds(*exported.remaining)) +
                                       " remaining")
              : QString("Calculating...");
      layout->addWidget(spread_row(sized_text(elapsed, 12, muted), sized_text(remaining, 12, muted)));
      auto* cancel = primitives::icon_text_button(provider, "video-export-popover-cancel", "x", 14, "Cancel", 8);
      cancel->set_style_name("compact");
      connect(cancel, &QAbstractButton::clicked, this, [this] { commands_->cancel_export(); });
      layout->addWidget(cancel, 0, Qt::AlignLeft);
    }
    return content;
  }

  // "video-project-path"
  content->setFixedWidth(320);
  layout->addWidget(sized_text("Project Name", 14, text, 500));
  auto* name_row = new QWidget;
  auto* row = new QHBoxLayout(name_row);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* input = new QLineEdit(commands_->project_name_input());
  input->setObjectName("video-project-name");
  connect(input, &QLineEdit::textEdited, this, [this](const QString& value) { commands_->set_project_name_input(value); });
  connect(input, &QLineEdit::returnPressed, this, [this] { commands_->rename_recording(commands_->project_name_input().toStdString()); });
  row->addWidget(input, 1);
  auto* save = primitives::button_from_id(provider, "video-project-rename-save");
  save->content()->addWidget(new QLabel("Save"));
  save->setText("Save");
  save->set_style_name("compact");
  connect(save, &QAbstractButton::clicked, this, [this] { commands_->rename_recording(commands_->project_name_input().toStdString()); });
  row->addWidget(save);
  layout->addWidget(name_row);
  if (const auto& rename_error = commands_->rename_error()) {
    auto* error = sized_text(QString::fromStdString(*rename_error), 12, muted);
    error->setObjectName("video-project-rename-error");
    layout->addWidget(error);
  }
  layout->addWidget(sized_text("Project Path", 14, text, 500));
  auto* path = sized_text(document_->recording_path() ? QString::fromStdString(document_->recording_path()->string()) : QString(), 12, text);
  path->setObjectName("video-project-path-text");
  path->setWordWrap(true);
  path->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(path);
  auto* buttons = new QWidget;
  auto* button_row = new QHBoxLayout(buttons);
  button_row->setContentsMargins(0, 0, 0, 0);
  button_row->setSpacing(8);
  const bool copied = recent(commands_->path_copied_at(), now, kCopiedShown);
  auto* copy = primitives::icon_text_button(provider, "video-project-copy-path", copied ? "check" : "copy", 14,
                                            "Copy Path", 8);
  copy->set_style_name("compact");
  copy->setProperty("icon_name", copied ? "check" : "copy");
  connect(copy, &QAbstractButton::clicked, this, [this] { commands_->copy_project_path(); });
  auto* reveal = primitives::icon_text_button(provider, "video-project-show-original", "folder-open", 14,
                                              "Show Original", 8);
  reveal->set_style_name("compact");
  connect(reveal, &QAbstractButton::clicked, this, [this] { commands_->reveal_recording(); });
  button_row->addWidget(copy);
  button_row->addWidget(reveal);
  button_row->addStretch(1);
  layout->addWidget(buttons);
  return content;
}

}  // namespace marvokel::video_editor
