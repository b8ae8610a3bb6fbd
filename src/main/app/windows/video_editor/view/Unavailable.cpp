// The title bar's popovers and commands, the sidebar's panel, and what the
// render reads of the export; Reset says it is not part of this build.
#include <QFrame>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "app/state/AppContext.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/panels/Panels.h"
#include "app/windows/video_editor/view/ViewState.h"

namespace marvokel::video_editor {
namespace {

// A popup frame under `trigger`, right-aligned with it, holding `content`.
void show_popover(QWidget* trigger, QWidget* content, int width) {
  auto* frame = new QFrame(trigger, Qt::Popup);
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  frame->setFixedWidth(width);
  frame->adjustSize();
  const QPoint below = trigger->mapToGlobal(QPoint(trigger->width() - width, trigger->height() + 4));
  frame->move(below);
  frame->show();
}

}  // namespace

void VideoEditorWindow::log_unavailable(std::string_view what) {
  fmt::print(stderr, "[video-editor] {} is not available in this build\n", what);
}

state::AppContext& VideoEditorWindow::panel_context() {
  if (context_) return *context_;
  ViewState& v = view();
  if (!v.fallback_context) {
    v.fallback_context = std::make_shared<state::AppContext>();
    v.fallback_context->theme.init_provider();
  }
  return *v.fallback_context;
}

void VideoEditorWindow::open_project_popover(QWidget* trigger) {
  if (QWidget* content = render_export_popover("video-project-path")) {
    show_popover(trigger, content, 320);
  } else {
    log_unavailable("the project popover");
  }
}

void VideoEditorWindow::open_export_popover(QWidget* trigger) {
  if (QWidget* content = render_export_popover("video-export-indicator")) {
    show_popover(trigger, content, 256);
  } else {
    log_unavailable("the export popover");
  }
}

void VideoEditorWindow::request_reset() { log_unavailable("reset to defaults"); }

void VideoEditorWindow::request_delete_video() { delete_video(); }

bool VideoEditorWindow::data_editor_open() const { return false; }

float VideoEditorWindow::export_progress_fraction() const { return export_.progress_shown; }

std::optional<std::chrono::steady_clock::time_point> VideoEditorWindow::export_completed_at() const {
  return export_.completed_at;
}

QWidget* VideoEditorWindow::build_panel(int tab) {
  const PanelAvailability available = panel_availability_of(recording_path_);
  panels::PanelInputs inputs;
  inputs.tab_index = static_cast<std::size_t>(tab);
  inputs.cursor_data = available.cursor_data;
  inputs.camera_recording = available.camera_video;
  inputs.keyboard_data = available.keys_data;
  inputs.mic_audio = available.mic_audio;
  inputs.exporting = exporting_;
  inputs.export_progress = export_progress_fraction();
  return panels::render_active_panel(*this, inputs, panel_context());
}

void VideoEditorWindow::request_reset() { log_unavailable("reset to defaults"); }

bool VideoEditorWindow::data_editor_open() const { return false; }

}  // namespace marvokel::video_editor
