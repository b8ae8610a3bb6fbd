#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include "app/config/CloudConfig.h"
#include "app/video/export/ExportJob.h"
#include "app/video/preview_audio/PreviewAudio.h"
#include "app/video/transcription/TranscriptionMessage.h"
#include "app/windows/video_editor/commands/ExportState.h"
#include "app/windows/video_editor/model/DataEditorDocuments.h"
#include "app/windows/video_editor/model/VideoEditorState.h"

class QWidget;

namespace marvokel::state {
struct AppContext;
}

namespace marvokel::video_editor {

class VideoEditorDocument;

// The subtitles command's progress as the panels show it.
struct TranscriptionStatus {
  enum class Phase : std::uint8_t { Idle, Downloading, Transcribing, Failed };
  Phase phase = Phase::Idle;
  double progress = 0;  // 0..1 while downloading or transcribing
  std::string message;  // the failure text
  // The model file a failed run went without: the panel shows its folder,
  // where a person can put the file by hand.
  std::optional<std::filesystem::path> missing_model;
  bool running() const { return phase == Phase::Downloading || phase == Phase::Transcribing; }
};

// The video editor's commands: the export of the project to a file, the
// upload of a finished export, the subtitles from speech, the automatic
// zoom, and the project's file commands (delete, rename, reveal, reset to
// defaults, image pickers, side-data imports, the data editor, the desktop
// wallpaper). It holds the running tasks and their state, edits the project
// through the document, and asks its listener (the window) for the dialogs
// it shows and tells it what to show again. UI thread only; background jobs
// come back through queued calls guarded by a QPointer to this object.
class VideoEditorCommands : public QObject {
 public:
  // What the commands need of the window that shows them.
  class Listener {
   public:
    // The window's file dialogs: at most one open at a time.
    virtual bool file_dialog_busy() const = 0;
    virtual void set_file_dialog_busy(bool open) = 0;
    // The parent of the commands' file dialogs (the save panel, the pickers).
    virtual QWidget* dialog_parent() = 0;
    // The sound the preview decoded: the export mixes the same copy.
    virtual preview_audio::DecodedCache decoded_sound() const = 0;
    // The export or upload state changed: the views that show it again.
    virtual void refresh_export_views() = 0;
    // New progress figures, or a cancelled save panel: a redraw.
    virtual void redraw() = 0;
    // Something was copied: `copied_at` is now, and the views show the
    // check for its time.
    virtual void mark_copied(std::optional<SteadyTime>& copied_at) = 0;
    // What the Subtitle panel's prompt field holds.
    virtual std::string transcription_prompt_input() const = 0;
    // The recording's subtitle or cursor file changed: the summaries read
    // again, the preview reloaded.
    virtual void refresh_side_data() = 0;
    // The panel shows command fields that are no part of the state: rebuild it.
    virtual void refresh_panel() = 0;
    // Shows the question; `reply` gets the answer once the question is gone.
    // False (nothing asked) while another question is showing.
    virtual bool ask_confirmation(const QString& title, const QString& message, const QString& confirm_label,
                                  std::uint8_t accent_look, std::function<void(bool)> reply) = 0;
    // The recording was deleted: the editor closes.
    virtual void close_deleted_project() = 0;
    // Before the bundle moves: nothing of the preview reads its files.
    virtual void release_recording_files() = 0;
    // After a move (or a failed one): the preview reads the recording again.
    virtual void reload_recording_files() = 0;
    // The bundle moved to `new_bundle` (the document has the new path).
    virtual void recording_moved(const std::filesystem::path& new_bundle) = 0;
    // Reset to Defaults replaced the state: the recording's sound rows, the
    // music it stopped using and the preview follow.
    virtual void project_replaced(const std::vector<model::MusicTrack>& previous) = 0;
    // The picture size of the recording, once loaded.
    virtual std::optional<QSize> recording_frame_size() const = 0;

   protected:
    ~Listener() = default;
  };

  // `context` may be null (tests).
  VideoEditorCommands(state::AppContext* context, VideoEditorDocument& document, Listener& listener);
  ~VideoEditorCommands() override;

  // The save panel the export opens (tests put a scripted one in).
  using SaveDialog = std::function<QFuture<std::optional<std::filesystem::path>>(
      QWidget* parent, const std::filesystem::path& start_folder, const QString& name, const QString& filter)>;
  void set_save_dialog(SaveDialog dialog) { save_dialog_ = std::move(dialog); }
  // The export job (tests put a scripted one in); the default runs the
  // pipeline's export.
  using ExportJob = std::function<std::expected<std::filesystem::path, std::string>(
      video_export::ExportRequest request, const video_export::ProgressCallback& progress,
      const video_export::CancelCheck& cancel)>;
  void set_export_job(ExportJob job) { export_job_ = std::move(job); }
  // The cloud upload of an export (tests put a scripted one in).
  using UploadJob = std::function<std::expected<std::string, std::string>(const config::CloudConfig& cloud,
                                                                          const std::filesystem::path& file)>;
  void set_upload_job(UploadJob job) { upload_job_ = std::move(job); }
  // Tests shorten the progress poll and the "Export Complete" time.
  void set_export_timers_for_tests(std::chrono::milliseconds tick, std::chrono::milliseconds complete_shown) {
    export_tick_interval_ = tick;
    export_complete_shown_ = complete_shown;
  }
  std::chrono::milliseconds export_tick_interval() const { return export_tick_interval_; }

  // The Export action: the save panel, then the export of a copy of the
  // state taken now. Nothing while an export or a file dialog is open.
  void export_video();
  void choose_export_path() { export_video(); }
  // The save panel answered (none: cancelled).
  void finish_export_dialog(std::optional<std::filesystem::path> chosen, std::filesystem::path recording,
                            model::VideoEditorState snapshot, bool gif);
  void start_export(std::filesystem::path recording, std::filesystem::path output, model::VideoEditorState snapshot);
  // One tick of the progress poll for the export that owns `cell`; false to stop.
  bool tick_export_progress(const ProgressCell& cell);
  void finish_export(ExportOutcome outcome);
  void finish_upload(std::optional<std::string> url);
  void cancel_export();
  void set_upload_after_export(bool value);
  void dismiss_cloud_status();
  void copy_share_link();
  void open_share_link();
  const ExportState& export_state() const { return export_; }
  bool exporting() const { return export_.exporting; }

  // Zoom segments from the cursor track, kept clear of the manual ones (one edit).
  void auto_zoom();

  // Subtitles from the recording's speech.
  void start_transcription();
  void generate_subtitles() { start_transcription(); }
  // The job the task starts on a thread of its own (tests put a scripted one
  // in); the default is transcription::transcribe_recording.
  using TranscriptionRunner = std::function<void(transcription::TranscriptionJob)>;
  void set_transcription_runner_for_tests(TranscriptionRunner runner) { transcription_runner_ = std::move(runner); }
  // Where the transcriber program is looked for (tests point it elsewhere);
  // the default is transcription::whisper_binary_path.
  using TranscriberLookup = std::function<std::filesystem::path()>;
  void set_transcriber_lookup_for_tests(TranscriberLookup lookup) { transcriber_lookup_ = std::move(lookup); }
  // One message of the running job, on the UI thread in the order sent.
  void apply_transcription_message(const transcription::TranscriptionMessage& message);
  // The prompt of the last transcription started (trimmed).
  const std::string& last_transcription_prompt() const { return last_transcription_prompt_; }
  void set_transcription_model(const std::string& value);
  const std::string& transcription_model() const { return transcription_model_; }
  const TranscriptionStatus& transcription_status() const { return transcription_status_; }

  // Delete Video: asks, then deletes the recording and closes the editor.
  void delete_video();
  void confirm_delete() { delete_video(); }
  void finish_delete(bool confirmed, const std::filesystem::path& confirmed_path);

  // Project Info: rename, copy the path, reveal it.
  void reset_project_info();
  void rename_recording(const std::string& text);
  void copy_project_path();
  void reveal_recording();
  const QString& project_name_input() const { return project_name_input_; }
  void set_project_name_input(const QString& text) { project_name_input_ = text; }
  const std::optional<std::string>& rename_error() const { return rename_error_; }
  const std::optional<SteadyTime>& path_copied_at() const { return path_copied_at_; }

  // Reset to Defaults: asks, then rebuilds the project from the new-project
  // defaults and empties both histories.
  void reset_to_defaults();
  void apply_reset(bool confirmed, const std::optional<std::filesystem::path>& noted_path);

  // The open panels for images: at most one file dialog of the window at a
  // time; the chosen path is stored as one edit.
  void choose_first_frame_image();
  void remove_first_frame_image();
  void choose_cursor_image();
  void remove_cursor_image();
  void set_first_frame_image(const std::filesystem::path& image);
  void set_cursor_image(const std::filesystem::path& image);
  void add_background_image();
  // subtitle.json and cursor.json from a file the user picks.
  void import_subtitles();
  void import_cursor_data();
  void finish_subtitle_import(const std::optional<std::filesystem::path>& picked,
                              const std::filesystem::path& recording);
  void finish_cursor_import(const std::optional<std::filesystem::path>& picked,
                            const std::filesystem::path& recording);
  // Deletes subtitle.json, then reloads the side data.
  void remove_subtitles();

  // The side file a data kind edits in a recording: subtitle.json or cursor.json.
  static std::filesystem::path data_file_path(data_editor::DataKind kind, const std::filesystem::path& recording);
  // Opens the dialog on the file's text, or on a template when it cannot be
  // read. Needs a recording.
  void open_data_editor(data_editor::DataKind kind);
  // Validates the text and writes it, pretty-printed, over the side file;
  // text that does not parse writes nothing and is shown as the dialog's error.
  void save_data_editor();
  // Closes without writing.
  void close_data_editor();
  void load_data_editor_template();
  void load_data_editor_example();
  void set_data_editor_text(std::string text);
  const std::optional<data_editor::DataEditor>& data_editor() const { return data_editor_; }

  // The desktop wallpaper for the Wallpaper tab: fetched from the daemon
  // once, as a path and a small picture.
  enum class WallpaperThumbnail : std::uint8_t { NotRequested, Loading, Loaded, Failed };
  WallpaperThumbnail desktop_wallpaper_state() const { return wallpaper_thumbnail_state_; }
  const QImage& desktop_wallpaper_thumbnail() const;
  const std::optional<std::filesystem::path>& desktop_wallpaper_path() const { return desktop_wallpaper_path_; }
  // Starts the fetch; `apply` uses the wallpaper when it arrives, unless
  // the background was changed meanwhile.
  void load_desktop_wallpaper(bool apply);
  // The fetch's answer: the wallpaper's path, or none.
  using WallpaperSource = std::function<std::optional<std::string>()>;
  void set_wallpaper_source_for_tests(WallpaperSource source) { wallpaper_source_ = std::move(source); }
  void finish_desktop_wallpaper(std::optional<std::filesystem::path> path, QImage thumbnail,
                                std::optional<model::VideoWallpaperSettings> noted);
  void use_desktop_wallpaper(const std::filesystem::path& image);
  void choose_desktop_background();

 private:
  // Opens an image panel unless another file dialog is open; `apply` gets
  // the chosen path.
  void pick_image(std::function<void(VideoEditorCommands&, const std::filesystem::path&)> apply);

  state::AppContext* context_ = nullptr;
  VideoEditorDocument& document_;
  Listener& listener_;
  ExportState export_;
  SaveDialog save_dialog_;
  ExportJob export_job_;
  UploadJob upload_job_;
  std::chrono::milliseconds export_tick_interval_ = kExportProgressInterval;
  std::chrono::milliseconds export_complete_shown_ = kExportCompleteShown;
  std::string transcription_model_ = "base";
  TranscriptionStatus transcription_status_;
  TranscriptionRunner transcription_runner_;
  TranscriberLookup transcriber_lookup_;
  std::string last_transcription_prompt_;
  QString project_name_input_;
  std::optional<std::string> rename_error_;
  std::optional<SteadyTime> path_copied_at_;
  std::optional<data_editor::DataEditor> data_editor_;
  WallpaperThumbnail wallpaper_thumbnail_state_ = WallpaperThumbnail::NotRequested;
  std::shared_ptr<QImage> wallpaper_thumbnail_;
  std::optional<std::filesystem::path> desktop_wallpaper_path_;
  WallpaperSource wallpaper_source_;
};

}  // namespace marvokel::video_editor
