#include "app/windows/video_editor/VideoEditorWindow.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <fmt/format.h>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/state/AppContext.h"
#include "app/state/AppState.h"
#include "app/system/Notification.h"
#include "app/video/auto_zoom/AutoZoom.h"
#include "app/video/project/ProjectPaths.h"
#include "app/video/recorder/SideFiles.h"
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

  OpenedProject project = load_project(path, settings_snapshot(context));
  auto* window = new VideoEditorWindow(&context, std::move(path), std::move(project));
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->music_session_ = std::move(session);
  window->setGeometry(placement.geometry);
  window->setMinimumSize(placement.minimum);
  window->remembered_size_ = placement.geometry.size();
  window->finish_open(focus);
}

OpenedProject VideoEditorWindow::load_project(const std::optional<fs::path>& path,
                                              const config::SettingsConfig& settings) {
  OpenedProject project;
  bool new_project = true;
  if (path) {
    std::error_code error;
    const bool had_file = fs::exists(project::state_path(*path), error);
    auto loaded = model::load_state(*path);
    project.state = std::move(loaded.state);
    project.camera_track_edited = loaded.had_camera_segments;
    project.state_file_damaged = loaded.damaged;
    new_project = !had_file && !loaded.damaged;
  }
  if (!new_project) return project;

  // What a new project takes from the settings.
  project.state.camera_style.mirrored = settings.recording.camera.flipped;
  if (settings.recording.auto_zoom && path) {
    if (const auto cursor = recorder::load_cursor_data(*path)) {
      const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::system_clock::now().time_since_epoch());
      project.state.zoom_segments = auto_zoom::generate_for_timeline(
          *cursor, project.state.segments, project.state.source_duration, static_cast<std::uint64_t>(now_ms.count()));
      if (!project.state.zoom_segments.empty()) {
        project.state.ui.sidebar_open = true;
        project.state.ui.sidebar_tab = std::string(SidebarTab(SidebarTab::Zoom).name());
      }
    }
  }
  return project;
}

VideoEditorWindow::VideoEditorWindow(state::AppContext* context, std::optional<fs::path> path,
                                     OpenedProject project, QWidget* parent)
    : QWidget(parent),
      context_(context),
      state_(std::move(project.state)),
      recording_path_(std::move(path)),
      camera_track_edited_(project.camera_track_edited),
      state_file_damaged_(project.state_file_damaged) {
  setObjectName("video-editor-window");
  model::ExportSettings::normalize(state_.export_settings);
  pixels_per_second_ = clamp_or(state_.timeline_zoom, widest_timeline_zoom(), kMaxTimelineZoom, kDefaultTimelineZoom);
  timeline_height_ = clamp_or(state_.ui.timeline_height, kMinTimelineHeight, kMaxTimelineHeight,
                              kDefaultTimelineHeight);
  if (recording_path_) {
    prepare_audio_rows(*recording_path_);
    setWindowTitle(QString::fromStdString(model::project_display_name(*recording_path_)));
  } else {
    setWindowTitle(QStringLiteral("Untitled"));
  }
  preview_load_state_ = 1;
  reload_preview();
  refresh_after_edit();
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
  suspended_ = isMinimized();
  window_active_ = isActiveWindow();
  registry::register_window(registry::WindowKind::VideoEditor, this);
  if (context_) state::DockState::show_for_window(this, *context_);
}

void VideoEditorWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    on_activation_changed(isActiveWindow());
  } else if (event->type() == QEvent::WindowStateChange) {
    const bool minimized = isMinimized();
    if (minimized != suspended_) on_visibility_changed(minimized);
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

std::pair<model::VideoEditorState, bool> VideoEditorWindow::load_state(const fs::path& recording) {
  auto loaded = model::load_state(recording);
  return {std::move(loaded.state), loaded.had_camera_segments};
}

bool VideoEditorWindow::save_state(const fs::path& recording, const model::VideoEditorState& state,
                                   bool keep_camera_segments) {
  return model::save_state(recording, state, keep_camera_segments);
}

bool VideoEditorWindow::save_if_changed() {
  // A deleted recording is never written again.
  if (removed_) return true;
  const bool gesture_changed = gesture_snapshot_ && !state_unchanged(*gesture_snapshot_);
  if (!gesture_changed && revision_ == saved_revision_) return true;
  if (!recording_path_) return true;
  model::VideoEditorState copy = clone_snapshot();
  copy.saved_at = model::saved_at_text(std::chrono::system_clock::now());
  if (!write_project_state(copy)) return false;
  state_.saved_at = copy.saved_at;
  // The write time is no edit: a held gesture must not see it as one.
  if (gesture_snapshot_) gesture_snapshot_->saved_at = copy.saved_at;
  saved_revision_ = revision_;
  return true;
}

bool VideoEditorWindow::write_project_state(const model::VideoEditorState& copy) {
  if (removed_ || !recording_path_) return false;
  if (state_file_damaged_) {
    auto kept = model::keep_damaged_state(*recording_path_, std::chrono::system_clock::now());
    if (!kept) {
      fmt::print(stderr, "[video-editor] failed to keep the unreadable {} aside: {}\n",
                 project::state_path(*recording_path_).string(), kept.error());
      return false;
    }
    if (*kept) fmt::print(stderr, "[video-editor] kept the unreadable state as {}\n", (*kept)->string());
    state_file_damaged_ = false;
  }
  return save_state(*recording_path_, copy, camera_track_edited_);
}

void VideoEditorWindow::set_delays_for_tests(std::chrono::milliseconds autosave,
                                             std::chrono::milliseconds sidebar_close) {
  autosave_delay_ = autosave;
  sidebar_close_delay_ = sidebar_close;
}

}  // namespace marvokel::video_editor
