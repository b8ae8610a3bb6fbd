// The export road of the video editor: the save panel, the export job on the
// background pool, the progress poll, completion, cancel and the upload of a
// finished export.
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <fmt/format.h>

#include "app/cloud/upload/Upload.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/state/AppContext.h"
#include "app/state/CloudFlag.h"
#include "app/system/Clipboard.h"
#include "app/system/Desktop.h"
#include "app/system/Dialog.h"
#include "app/system/Notification.h"
#include "app/util/JobPool.h"
#include "app/util/UiThread.h"
#include "app/video/music_retention/MusicRetention.h"
#include "app/video/project/ProjectPaths.h"
#include "app/windows/video_editor/commands/VideoEditorCommands.h"
#include "app/windows/video_editor/document/VideoEditorDocument.h"
#include "common/text/Utf8.h"

namespace marvokel::video_editor {

namespace fs = std::filesystem;

namespace {

// Runs `job` on the background pool and hands its result to `done` on the
// UI thread, unless the commands (and their window) are gone by then.
template <typename Job, typename Done>
void run_for(QPointer<VideoEditorCommands> commands, Job job, Done done) {
  util::job_pool()->start([commands, job = std::move(job), done = std::move(done)]() mutable {
    auto result = job();
    QMetaObject::invokeMethod(
        qApp,
        [commands, done = std::move(done), result = std::move(result)]() mutable {
          if (commands) done(*commands, std::move(result));
        },
        Qt::QueuedConnection);
  });
}

std::shared_ptr<config::SettingsHandle> settings_of(state::AppContext* context) {
  return context ? state::handles(*context).settings : nullptr;
}

config::CloudConfig cloud_settings(state::AppContext* context) {
  const auto settings = settings_of(context);
  return settings ? settings->store()->snapshot().cloud : config::CloudConfig{};
}

}  // namespace

VideoEditorCommands::VideoEditorCommands(state::AppContext* context, VideoEditorDocument& document,
                                         Listener& listener)
    : context_(context), document_(document), listener_(listener) {}

VideoEditorCommands::~VideoEditorCommands() = default;

void VideoEditorCommands::export_video() {
  if (export_.exporting || listener_.file_dialog_busy()) return;
  if (!document_.recording_path()) return;
  model::VideoEditorState snapshot = document_.clone_snapshot();
  const std::string& format = snapshot.export_settings.format;
  const fs::path default_path = video_export::exported_file_path(*document_.recording_path(), format);
  const bool gif = format == "gif";

  fs::path start_folder;
  std::error_code error;
  const auto settings = settings_of(context_);
  const std::string remembered = settings ? settings->store()->snapshot().save_locations.video : std::string();
  if (!remembered.empty() && fs::is_directory(remembered, error)) {
    start_folder = remembered;
  } else if (default_path.has_parent_path()) {
    start_folder = default_path.parent_path();
  } else {
    start_folder = *document_.recording_path();
  }
  const std::string file_name = default_path.filename().string();
  const QString suggested = text::is_valid_utf8(file_name) ? QString::fromStdString(file_name)
                                                           : QString(gif ? "export.gif" : "export.mp4");
  const std::string_view extension[] = {gif ? "gif" : "mp4"};
  const QString filter = dialog::name_filter(gif ? "GIF Image" : "MP4 Video", extension);

  listener_.set_file_dialog_busy(true);
  QWidget* parent = listener_.dialog_parent();
  auto future = save_dialog_ ? save_dialog_(parent, start_folder, suggested, filter)
                             : dialog::choose_save_path(parent, QString(), start_folder, suggested, filter);
  QPointer<VideoEditorCommands> guard(this);
  future.then(this, [guard, recording = *document_.recording_path(), snapshot = std::move(snapshot),
                     gif](std::optional<fs::path> chosen) mutable {
    if (!guard) return;
    guard->finish_export_dialog(std::move(chosen), std::move(recording), std::move(snapshot), gif);
  });
}

void VideoEditorCommands::finish_export_dialog(std::optional<fs::path> chosen, fs::path recording,
                                             model::VideoEditorState snapshot, bool gif) {
  listener_.set_file_dialog_busy(false);
  if (!chosen) {
    listener_.redraw();
    return;
  }
  // The folder is remembered even when this export later fails.
  if (const auto settings = settings_of(context_); settings && chosen->has_parent_path()) {
    settings->store()->update(
        [folder = chosen->parent_path().string()](config::SettingsConfig& c) { c.save_locations.video = folder; });
  }
  fs::path output = gif ? gif_output_path(*chosen) : *chosen;
  start_export(std::move(recording), std::move(output), std::move(snapshot));
}

void VideoEditorCommands::start_export(fs::path recording, fs::path output, model::VideoEditorState snapshot) {
  if (export_.exporting) return;
  std::optional<music_retention::MusicSession> session;
  if (const auto music = project::music_dir(recording)) {
    std::error_code error;
    if (fs::is_directory(*music, error)) {
      auto registered = music_retention::register_session(music->parent_path());
      if (!registered) {
        notification::notify_video("Could not export video",
                                   fmt::format("The recording's music files are in use: {}", registered.error().message));
        return;
      }
      session = std::move(*registered);
    }
  }
  const SteadyTime started = std::chrono::steady_clock::now();
  begin_export(export_, started);
  listener_.refresh_export_views();

  // The progress poll: stops by itself once this export is over.
  auto* ticker = new QTimer(this);
  ticker->setInterval(export_tick_interval_);
  connect(ticker, &QTimer::timeout, this, [this, ticker, cell = export_.progress_cell] {
    if (tick_export_progress(cell)) return;
    ticker->stop();
    ticker->deleteLater();
  });
  ticker->start();

  ExportJob job = export_job_ ? export_job_ : ExportJob([](video_export::ExportRequest request,
                                                           const video_export::ProgressCallback& progress,
                                                           const video_export::CancelCheck& cancel) {
    return video_export::run_export(std::move(request), true, progress, cancel);
  });
  const bool reveal = snapshot.export_settings.open_in_finder;
  // The preview's decoded sound: the export mixes the same copy.
  video_export::ExportRequest request{std::move(snapshot), std::move(recording), std::move(output),
                                      listener_.decoded_sound()};
  run_for(
      QPointer<VideoEditorCommands>(this),
      [job = std::move(job), request = std::move(request), cell = export_.progress_cell,
       cancel = export_.cancel_flag, started, reveal, session = std::move(session)]() mutable {
        auto written = job(
            std::move(request), [cell](float fraction) { cell->store(progress_permille(fraction)); },
            [cancel] { return cancel->load(); });
        if (session) music_retention::remove_and_sync(session->session_path);
        ExportOutcome outcome;
        if (cancel->load()) {
          std::error_code ignored;
          if (written) fs::remove(*written, ignored);
          return outcome;
        }
        if (!written) {
          outcome.error = written.error();
          return outcome;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Posted without the window: shown even when the editor closed meanwhile.
        notification::notify("Export Complete",
                             fmt::format("Video exported successfully in {}", export_duration_text(seconds)));
        if (reveal) {
          util::post_to_ui([path = *written] { desktop::reveal_path(path); });
        }
        outcome.output = *written;
        return outcome;
      },
      [](VideoEditorCommands& commands, ExportOutcome outcome) { commands.finish_export(std::move(outcome)); });
}

bool VideoEditorCommands::tick_export_progress(const ProgressCell& cell) {
  const bool keep = video_editor::tick_export_progress(export_, cell, std::chrono::steady_clock::now());
  if (keep) listener_.redraw();
  return keep;
}

void VideoEditorCommands::finish_export(ExportOutcome outcome) {
  const bool upload = video_editor::finish_export(export_, outcome, std::chrono::steady_clock::now());
  if (outcome.output) {
    // Not tied to this export: a second export inside the window clears early.
    QTimer::singleShot(export_complete_shown_, this, [this] {
      export_.completed_at.reset();
      listener_.refresh_export_views();
    });
  }
  if (upload && outcome.output) {
    UploadJob job = upload_job_ ? upload_job_ : UploadJob([](const config::CloudConfig& cloud, const fs::path& file) {
      return upload::upload_if_enabled(cloud, file);
    });
    run_for(
        QPointer<VideoEditorCommands>(this),
        [job = std::move(job), cloud = cloud_settings(context_), file = *outcome.output] { return job(cloud, file); },
        [](VideoEditorCommands& commands, std::expected<std::string, std::string> url) {
          commands.finish_upload(url ? std::optional(*url) : std::nullopt);
        });
  }
  listener_.refresh_export_views();
}

void VideoEditorCommands::finish_upload(std::optional<std::string> url) {
  video_editor::finish_upload(export_, std::move(url));
  listener_.refresh_export_views();
}

void VideoEditorCommands::cancel_export() {
  if (video_editor::cancel_export(export_)) listener_.refresh_export_views();
}

void VideoEditorCommands::set_upload_after_export(bool value) {
  if (!context_) {
    if (!value) export_.upload_after_export = false;
    return;
  }
  state::set_cloud_flag(export_.upload_after_export, value, *context_, [this] { listener_.refresh_export_views(); });
}

void VideoEditorCommands::dismiss_cloud_status() {
  export_.upload_status = panels::UploadStatus::none;
  listener_.refresh_export_views();
}

void VideoEditorCommands::copy_share_link() {
  if (!export_.uploaded_url) return;
  clipboard::write_text(*export_.uploaded_url);
  listener_.mark_copied(export_.link_copied_at);
}

void VideoEditorCommands::open_share_link() {
  if (export_.uploaded_url) desktop::open_url(*export_.uploaded_url);
  listener_.refresh_export_views();
}

}  // namespace marvokel::video_editor
