// What the editor view asks of the commands, and what the commands ask of
// the window: the sidebar's panel, the export figures of the title bar,
// Delete Video, the two title-bar popovers and the commands' questions.
#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "app/state/AppContext.h"
#include "app/ui/confirmation/ConfirmationView.h"
#include "app/ui/primitives/LiveContent.h"
#include "app/ui/primitives/PopupPlacement.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/commands/ExportProgress.h"
#include "app/windows/video_editor/panels/Panels.h"
#include "app/windows/video_editor/view/ViewState.h"

namespace marvokel::video_editor {

namespace {

// A floating panel under its trigger; closes when the pointer goes down
// outside it. `fill` builds its content afresh.
class Popover : public QFrame {
 public:
  Popover(QWidget* trigger, QString id, QString label, std::function<QWidget*()> fill)
      : QFrame(trigger, Qt::Popup), fill_(std::move(fill)) {
    setObjectName(id + "-popover");
    setAccessibleName(label);
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    refill();
    primitives::show_popup_below(this, trigger, 4);
  }

  // `keep_widgets`: when only the figures moved, the shown widgets take them,
  // so a button held down stays the one that gets the release.
  void refill(bool keep_widgets = false) {
    QWidget* fresh = fill_();
    if (keep_widgets && content_ && fresh && primitives::take_figures(*content_, *fresh)) {
      delete fresh;
      return;
    }
    if (content_) content_->deleteLater();
    content_ = fresh;
    if (content_) layout()->addWidget(content_);
    adjustSize();
  }

 private:
  std::function<QWidget*()> fill_;
  QPointer<QWidget> content_;
};

}  // namespace

QWidget* VideoEditorWindow::build_panel(int tab) {
  const PanelAvailability available = panel_availability_of(document_->recording_path());
  panels::PanelInputs inputs;
  inputs.tab_index = tab >= 0 ? static_cast<std::size_t>(tab) : 0;
  inputs.cursor_data = available.cursor_data;
  inputs.camera_recording = available.camera_video;
  inputs.keyboard_data = available.keys_data;
  inputs.mic_audio = available.mic_audio;
  inputs.exporting = commands_->exporting();
  inputs.export_progress = export_progress_fraction();
  return panels::render_active_panel(*this, inputs, panel_context());
}

float VideoEditorWindow::export_progress_fraction() const { return commands_->export_state().progress_shown; }

std::optional<std::chrono::steady_clock::time_point> VideoEditorWindow::export_completed_at() const {
  return commands_->export_state().completed_at;
}

void VideoEditorWindow::request_delete_video() { commands_->delete_video(); }

bool VideoEditorWindow::data_editor_open() const { return commands_->data_editor().has_value(); }

void VideoEditorWindow::open_project_popover(QWidget* trigger) {
  if (popover_) {
    popover_->close();
    return;
  }
  if (!trigger || !document_->recording_path()) return;
  commands_->reset_project_info();
  popover_ = new Popover(trigger, "video-project-path", "Project Info",
                         [this] { return render_export_popover("video-project-path"); });
}

void VideoEditorWindow::open_export_popover(QWidget* trigger) {
  if (popover_) {
    popover_->close();
    return;
  }
  if (!trigger) return;
  auto* popover = new Popover(trigger, "video-export-indicator", "Export progress",
                              [this] { return render_export_popover("video-export-indicator"); });
  // The figures move while the export runs.
  auto* ticker = new QTimer(popover);
  connect(ticker, &QTimer::timeout, popover, [popover] { popover->refill(true); });
  ticker->start(commands_->export_tick_interval());
  popover_ = popover;
}

void VideoEditorWindow::refresh_export_views() {
  // The sidebar keeps its panel while the state is unchanged; the export
  // figures live outside the state.
  if (view_) view_->panel_built = false;
  if (auto* popover = dynamic_cast<Popover*>(popover_.data());
      popover && popover->objectName() == "video-project-path-popover") {
    popover->refill();
  }
  notify();
}

void VideoEditorWindow::mark_copied(std::optional<SteadyTime>& copied_at) {
  copied_at = std::chrono::steady_clock::now();
  refresh_export_views();
  // A precise timer never fires early.
  QTimer::singleShot(kCopiedShown, Qt::PreciseTimer, this, [this] { refresh_export_views(); });
}

bool VideoEditorWindow::ask_confirmation(const QString& title, const QString& message, const QString& confirm_label,
                                         std::uint8_t accent_look, std::function<void(bool)> reply) {
  if (pending_confirmation_) return false;
  auto [view, answer] = confirmation::ConfirmationView::create(title, message, confirm_label, accent_look);
  pending_confirmation_ = std::move(view);
  notify();
  answer.on_reply(this, [this, reply = std::move(reply)](bool confirmed) {
    drop_pending_confirmation();
    notify();
    reply(confirmed);
  });
  return true;
}

void VideoEditorWindow::drop_pending_confirmation() { pending_confirmation_.reset(); }

void VideoEditorWindow::close_deleted_project() {
  if (registry::window_handle(registry::WindowKind::VideoEditor)) (void)registry::remove_window(registry::WindowKind::VideoEditor);
  close();
}

void VideoEditorWindow::release_recording_files() { playback_->release_preview_renderer(); }

void VideoEditorWindow::reload_recording_files() { playback_->reload_preview(); }

void VideoEditorWindow::recording_moved(const std::filesystem::path& new_bundle) {
  if (document_->recording_path())
    setWindowTitle(QString::fromStdString(model::project_display_name(*document_->recording_path())));
  move_music_session(new_bundle);
}

void VideoEditorWindow::project_replaced(const std::vector<model::MusicTrack>& previous) {
  // The recording's own sound comes back as a newly opened project has it.
  if (document_->recording_path()) {
    prepare_audio_rows(*document_->recording_path());
    if (playback_->movie_has_sound()) playback_->on_recording_audio_known(true);
  }
  record_retained_music(previous);
  playback_->sync_preview_renderer();
  playback_->refresh_after_edit();
  notify();
}

}  // namespace marvokel::video_editor
