// The editor's one-shot commands that derive data: automatic zoom from the
// cursor track, and subtitles from the recording's speech.
#include <algorithm>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QPointer>

#include <fmt/format.h>

#include "app/system/Notification.h"
#include "app/util/JobPool.h"
#include "app/video/auto_zoom/AutoZoom.h"
#include "app/video/recorder/SideFiles.h"
#include "app/video/transcription/Transcription.h"
#include "common/text/Utf8.h"
#include "app/windows/video_editor/commands/VideoEditorCommands.h"
#include "app/windows/video_editor/document/VideoEditorDocument.h"

namespace marvokel::video_editor {

void VideoEditorCommands::auto_zoom() {
  if (!document_.recording_path()) return;
  const auto cursor = recorder::load_cursor_data(*document_.recording_path());
  if (!cursor) {
    notification::notify_video("No cursor data", "This recording has no pointer track to zoom from.");
    return;
  }
  const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  auto generated = auto_zoom::generate_for_timeline(*cursor, document_.state().segments, document_.state().source_duration,
                                                    static_cast<std::uint64_t>(now_ms));
  if (generated.empty()) {
    notification::notify_video("Nothing to zoom", "No activity in this recording was worth a zoom.");
    return;
  }
  document_.edit_state([&](model::VideoEditorState& state) {
    std::vector<model::ZoomSegment> kept = auto_zoom::manual_segments(state.zoom_segments);
    const std::size_t manual = kept.size();
    for (auto& segment : generated) {
      const bool overlaps = std::any_of(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(manual),
                                        [&](const model::ZoomSegment& k) {
                                          return segment.start_time < k.end_time && segment.end_time > k.start_time;
                                        });
      if (!overlaps) kept.push_back(std::move(segment));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const model::ZoomSegment& a, const model::ZoomSegment& b) {
      return std::strong_order(a.start_time, b.start_time) < 0;
    });
    state.zoom_segments = std::move(kept);
  });
}

void VideoEditorCommands::start_transcription() {
  if (transcription_status_.running() || !document_.recording_path()) return;
  const std::filesystem::path transcriber =
      transcriber_lookup_ ? transcriber_lookup_() : transcription::whisper_binary_path();
  std::error_code error;
  if (!std::filesystem::is_regular_file(transcriber, error)) {
    notification::notify_video("Whisper not installed", "The transcription engine is not bundled with this build.");
    return;
  }
  const std::string model = transcription_model_;
  last_transcription_prompt_ = std::string(text::trim_unicode_whitespace(listener_.transcription_prompt_input()));
  transcription_status_ = TranscriptionStatus{TranscriptionStatus::Phase::Transcribing, 0, {}, {}};
  listener_.redraw();

  TranscriptionRunner runner = transcription_runner_ ? transcription_runner_ : TranscriptionRunner(
                                                                                  transcription::transcribe_recording);
  // The task: the job runs on a thread of its own, this job-pool worker
  // waits for its messages, relays them in order to the commands and posts the
  // final notification.
  util::job_pool()->start([commands = QPointer<VideoEditorCommands>(this), runner = std::move(runner),
                           recording = *document_.recording_path(), model, prompt = last_transcription_prompt_] {
    auto [sender, receiver] = thread::make_channel<transcription::TranscriptionMessage>(0);
    std::jthread job([runner, job = transcription::TranscriptionJob{model, recording, prompt, std::move(sender)}]() mutable {
      runner(std::move(job));
    });
    const auto apply = [&commands](transcription::TranscriptionMessage message) {
      QMetaObject::invokeMethod(
          qApp,
          [commands, message = std::move(message)] {
            if (commands) commands->apply_transcription_message(message);
          },
          Qt::QueuedConnection);
    };
    while (auto message = receiver.recv()) {
      if (const auto* finished = std::get_if<transcription::Finished>(&*message)) {
        if (finished->outcome)
          notification::notify_video("Subtitles ready", fmt::format("{} segments transcribed.", *finished->outcome));
        else
          notification::notify_video("Transcription failed", finished->outcome.error());
        apply(std::move(*message));
        break;
      }
      apply(std::move(*message));
    }
  });
}

void VideoEditorCommands::apply_transcription_message(const transcription::TranscriptionMessage& message) {
  using Phase = TranscriptionStatus::Phase;
  if (const auto* download = std::get_if<transcription::DownloadProgress>(&message)) {
    transcription_status_ = TranscriptionStatus{Phase::Downloading, download->percent / 100.0, {}, {}};
  } else if (const auto* progress = std::get_if<transcription::TranscribeProgress>(&message)) {
    transcription_status_ = TranscriptionStatus{Phase::Transcribing, progress->percent / 100.0, {}, {}};
  } else if (const auto* finished = std::get_if<transcription::Finished>(&message)) {
    transcription_status_ = finished->outcome ? TranscriptionStatus{}
                                              : TranscriptionStatus{Phase::Failed, 0, finished->outcome.error(), {}};
    if (!finished->outcome) {
      // Read once here, not at every render of the panel.
      const std::filesystem::path model = transcription::model_file_path(transcription_model_);
      std::error_code error;
      if (!std::filesystem::exists(model, error)) transcription_status_.missing_model = model;
    }
    // The job wrote subtitle.json (or left it): read it back for the
    // panel's summary and the preview.
    listener_.refresh_side_data();
  }
  listener_.redraw();
}

void VideoEditorCommands::set_transcription_model(const std::string& value) {
  if (transcription_status_.running()) return;
  transcription_model_ = value;
  transcription_status_ = TranscriptionStatus{};
  listener_.redraw();
}

}  // namespace marvokel::video_editor
