#include "app/windows/video_editor/VideoEditorWindow.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

#include <fmt/format.h>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/state/AppContext.h"
#include "app/state/AppState.h"
#include "app/system/Notification.h"
#include "app/video/project/ProjectPaths.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/windows/registry/WindowSizes.h"
#include "app/windows/video_editor/WindowPlacement.h"
#include "app/windows/video_editor/model/StateFile.h"

namespace marvokel::video_editor {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSizeKey = "video-editor";

config::SettingsConfig settings_snapshot(const state::AppContext& context) {
  const auto settings = state::handles(context).settings;
  return settings ? settings->store()->snapshot() : config::SettingsConfig{};
}

// The visible area of the main display, else of the first one listed.
std::optional<QRect> display_area() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty()) return std::nullopt;
    screen = screens.front();
  }
  return screen->availableGeometry();
}

double clamp_or(std::optional<double> value, double low, double high, double fallback) {
  return value ? std::clamp(*value, low, high) : fallback;
}

}  // namespace

void VideoEditorWindow::open_path(state::AppContext& context, std::optional<fs::path> path) {
  open(context, std::move(path), true);
}

void VideoEditorWindow::open(state::AppContext& context, std::optional<fs::path> path, bool focus) {
  using registry::WindowKind;
  // One editor at a time: after a recording (focus false) an open editor is
  // left alone; otherwise it comes forward and the new path is not opened.
  if (!focus && registry::is_open(WindowKind::VideoEditor)) return;
  if (registry::focus_window(WindowKind::VideoEditor)) return;
  if (path) path = project::recording_argument(*path);

  std::shared_ptr<MusicSessionHold> session;
  if (path) {
    if (const auto bundle = project::bundle_dir(*path)) {
      auto registered = open_music_session(*bundle);
      if (!registered) {
        notification::notify_video("Could not open recording",
                                   fmt::format("The recording's music files are in use: {}", registered.error()));
        return;
      }
      session = std::move(*registered);
    }
  }

  const auto placement = editor_placement(display_area(), [] () -> std::optional<std::pair<float, float>> {
    const auto size = registry::load_window_size(kSizeKey);
    if (!size) return std::nullopt;
    return std::pair{size->width, size->height};
  }());

  OpenedProject project = VideoEditorDocument::load_project(path, settings_snapshot(context));
  auto* window = new VideoEditorWindow(&context, std::move(path), std::move(project));
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->music_session_ = std::move(session);
  window->setGeometry(placement.geometry);
  window->setMinimumSize(placement.minimum);
  window->remembered_size_ = placement.geometry.size();
  window->finish_open(focus);
}

VideoEditorWindow::VideoEditorWindow(state::AppContext* context, std::optional<fs::path> path,
                                     OpenedProject project, QWidget* parent)
    : QWidget(parent),
      context_(context),
      document_(std::make_unique<VideoEditorDocument>(static_cast<VideoEditorDocument::Listener&>(*this), std::move(path),
                                                      std::move(project))),
      commands_(std::make_unique<VideoEditorCommands>(context, *document_,
                                                      static_cast<VideoEditorCommands::Listener&>(*this))),
      playback_(std::make_unique<VideoEditorPlayback>(*document_, static_cast<VideoEditorPlayback::Listener&>(*this))) {
  setObjectName("video-editor-window");
  pixels_per_second_ = clamp_or(document_->state().timeline_zoom, widest_timeline_zoom(), kMaxTimelineZoom, kDefaultTimelineZoom);
  timeline_height_ = clamp_or(document_->state().ui.timeline_height, kMinTimelineHeight, kMaxTimelineHeight,
                              kDefaultTimelineHeight);
  if (document_->recording_path()) {
    prepare_audio_rows(*document_->recording_path());
    setWindowTitle(QString::fromStdString(model::project_display_name(*document_->recording_path())));
  } else {
    setWindowTitle(QStringLiteral("Untitled"));
  }
  playback_->start();
  refresh_data_summaries();
  notify();
}

VideoEditorWindow::~VideoEditorWindow() {
  // Teardown writes what the timer has not written yet and ends the music
  // session, also for a window that never got a close event.
  teardown();
}

void VideoEditorWindow::finish_open(bool focus) {
  if (!focus) setAttribute(Qt::WA_ShowWithoutActivating);
  show();
  if (focus) {
    raise();
    activateWindow();
  }
  playback_->set_window_state(isMinimized(), isActiveWindow());
  registry::register_window(registry::WindowKind::VideoEditor, this);
  if (context_) state::DockState::show_for_window(this, *context_);
}

void VideoEditorWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    playback_->on_activation_changed(isActiveWindow());
  } else if (event->type() == QEvent::WindowStateChange) {
    const bool minimized = isMinimized();
    if (minimized != playback_->suspended()) playback_->on_visibility_changed(minimized);
  }
}

void VideoEditorWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A maximised or full-screen size is the screen's, not the user's choice.
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const QSize size = event->size();
  if (remembered_size_ && *remembered_size_ == size) return;
  remembered_size_ = size;
  if (isVisible()) registry::save_window_size(kSizeKey, static_cast<float>(size.width()), static_cast<float>(size.height()));
}

void VideoEditorWindow::notify() {
  if (render_scheduled_) return;
  render_scheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        render_scheduled_ = false;
        render();
      },
      Qt::QueuedConnection);
}

void VideoEditorWindow::state_edited() {
  playback_->sync_preview_renderer();
  playback_->refresh_after_edit();
  notify();
}

void VideoEditorWindow::gesture_unchanged() { playback_->request_frame(); }

void VideoEditorWindow::music_replaced(const std::vector<model::MusicTrack>& previous) {
  record_retained_music(previous);
}

void VideoEditorWindow::set_delays_for_tests(std::chrono::milliseconds autosave,
                                             std::chrono::milliseconds sidebar_close) {
  document_->set_autosave_delay(autosave);
  sidebar_close_delay_ = sidebar_close;
}

}  // namespace marvokel::video_editor
