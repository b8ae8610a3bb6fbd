// Title-bar and sidebar entries whose commands are not part of this build:
// each says so in the log (or in the sidebar) instead of doing nothing.
#include <QLabel>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/view/TabStrip.h"
#include "app/windows/video_editor/view/ViewState.h"

namespace marvokel::video_editor {

void VideoEditorWindow::log_unavailable(std::string_view what) {
  fmt::print(stderr, "[video-editor] {} is not available in this build\n", what);
}

void VideoEditorWindow::open_project_popover(QWidget*) { log_unavailable("the project popover"); }

void VideoEditorWindow::open_export_popover(QWidget*) { log_unavailable("the export popover"); }

void VideoEditorWindow::request_reset() { log_unavailable("reset to defaults"); }

void VideoEditorWindow::request_delete_video() { log_unavailable("deleting the recording"); }

bool VideoEditorWindow::data_editor_open() const { return false; }

float VideoEditorWindow::export_progress_fraction() const { return 0; }

std::optional<std::chrono::steady_clock::time_point> VideoEditorWindow::export_completed_at() const {
  return std::nullopt;
}

QWidget* VideoEditorWindow::build_panel(int tab) {
  auto* panel = new QWidget();
  panel->setObjectName(QStringLiteral("video-panel-unavailable"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(16, 16, 16, 16);
  auto* text = new QLabel(QString::fromStdString(
      fmt::format("The {} panel is not available in this build", sidebar_tab_looks().at(tab).label)));
  text->setWordWrap(true);
  column->addWidget(text);
  column->addStretch(1);
  return panel;
}

}  // namespace marvokel::video_editor
