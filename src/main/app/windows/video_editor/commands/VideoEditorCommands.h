#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QFuture>
#include <QObject>
#include <QString>

#include "app/config/CloudConfig.h"
#include "app/video/export/ExportJob.h"
#include "app/video/preview_audio/PreviewAudio.h"
#include "app/video/transcription/TranscriptionMessage.h"
#include "app/windows/video_editor/commands/ExportState.h"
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

// The video editor's commands that run as tasks: the export of the project
// to a file, the upload of a finished export, the subtitles from speech and
// the automatic zoom. It holds the running tasks
// and their state, reads the project from the document, and tells its
// listener (the window) what to show. UI thread only; background jobs come
// back through queued calls guarded by a QPointer to this object.
class VideoEditorCommands : public QObject {
 public:
  // What the commands need of the window that shows them.
  class Listener {
   public:
    // The window's file dialogs: at most one open at a time.
    virtual bool file_dialog_busy() const = 0;
    virtual void set_file_dialog_busy(bool open) = 0;
    // The parent of the save panel.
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
    // A transcription ended: the subtitle data read again, the preview reloaded.
    virtual void refresh_transcription_results() = 0;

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

 private:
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
};

}  // namespace marvokel::video_editor
