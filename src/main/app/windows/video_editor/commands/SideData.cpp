// The project's side data and pictures: image pickers for the first frame,
// the cursor and the background, subtitle and cursor imports, and the
// summaries the Subtitle and Cursor panels show.
#include <cmath>
#include <filesystem>

#include <QPointer>

#include <fmt/format.h>

#include "app/system/Dialog.h"
#include "app/system/Notification.h"
#include "app/video/files/AtomicWrite.h"
#include "app/video/project/ProjectPaths.h"
#include "app/video/recorder/SideFiles.h"
#include "app/video/subtitles/SubtitleData.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/commands/SrtImport.h"
#include "app/windows/video_editor/view/ViewState.h"
#include "common/files/FileIo.h"
#include "common/text/Ascii.h"

namespace marvokel::video_editor {

namespace fs = std::filesystem;

namespace {

std::string path_text(const fs::path& path) { return QString::fromStdString(path.string()).toStdString(); }

}  // namespace

void VideoEditorWindow::refresh_panel() {
  if (view_) view_->panel_built = false;
  notify();
}

void VideoEditorWindow::hold_panel(bool held) {
  panel_held_ = held;
  if (!held) refresh_panel();
}

void VideoEditorWindow::pick_image(std::function<void(VideoEditorWindow&, const fs::path&)> apply) {
  // One file dialog at a time.
  if (file_dialog_open_) return;
  file_dialog_open_ = true;
  QPointer<VideoEditorWindow> self(this);
  dialog::choose_background_image(this).then(this, [self, apply = std::move(apply)](std::optional<fs::path> chosen) {
    if (!self) return;
    self->file_dialog_open_ = false;
    if (chosen) apply(*self, *chosen);
  });
}

void VideoEditorWindow::choose_first_frame_image() {
  pick_image([](VideoEditorWindow& w, const fs::path& image) { w.set_first_frame_image(image); });
}

void VideoEditorWindow::set_first_frame_image(const fs::path& image) {
  document_->edit_state([&](model::VideoEditorState& s) {
    s.first_frame.image_data = path_text(image);
    s.first_frame.enabled = true;
  });
}

void VideoEditorWindow::remove_first_frame_image() {
  document_->edit_state([](model::VideoEditorState& s) {
    s.first_frame.image_data.reset();
    s.first_frame.enabled = false;
  });
}

void VideoEditorWindow::choose_cursor_image() {
  pick_image([](VideoEditorWindow& w, const fs::path& image) { w.set_cursor_image(image); });
}

void VideoEditorWindow::set_cursor_image(const fs::path& image) {
  document_->edit_state([&](model::VideoEditorState& s) { s.cursor_style.custom_cursor_image = path_text(image); });
}

void VideoEditorWindow::remove_cursor_image() {
  document_->edit_state([](model::VideoEditorState& s) { s.cursor_style.custom_cursor_image.reset(); });
}

void VideoEditorWindow::import_subtitles() {
  if (file_dialog_open_ || !document_->recording_path()) return;
  file_dialog_open_ = true;
  QPointer<VideoEditorWindow> self(this);
  const fs::path recording = *document_->recording_path();
  const std::array<std::string_view, 2> extensions{"json", "srt"};
  dialog::choose_file(this, "Import Subtitle Data", dialog::name_filter("Transcripts", extensions))
      .then(this, [self, recording](std::optional<fs::path> chosen) {
        if (self) self->finish_subtitle_import(chosen, recording);
      });
}

void VideoEditorWindow::finish_subtitle_import(const std::optional<fs::path>& picked, const fs::path& recording) {
  file_dialog_open_ = false;
  if (!picked) return;
  auto imported = [&]() -> std::expected<std::size_t, std::string> {
    auto text = files::read_file(*picked);
    if (!text) return std::unexpected(fmt::format("could not read {}: {}", picked->string(), text.error().message()));
    const std::string extension = text::to_ascii_lower(picked->extension().string());
    subtitles::SubtitleData data;
    if (extension == ".srt") {
      data = parse_srt(*text, now_rfc3339());
    } else {
      auto parsed = subtitles::parse_subtitle_data(*text);
      if (!parsed) return std::unexpected(fmt::format("the file is not a transcript: {}", parsed.error()));
      data = std::move(*parsed);
    }
    if (data.segments.empty()) return std::unexpected(std::string("The file has no subtitle segments"));
    auto json = subtitles::subtitle_data_to_json(data);
    if (!json) return std::unexpected(fmt::format("the transcript could not be saved: {}", json.error()));
    // Replaced whole and private, as the other side files of the recording.
    if (auto written = video::write_file_atomically(project::subtitle_path(recording), *json); !written) {
      return std::unexpected(fmt::format("the transcript could not be saved: {}", written.error()));
    }
    return data.segments.size();
  }();
  if (!imported) {
    notification::notify_video("Import failed", imported.error());
    return;
  }
  notification::notify_video("Subtitles imported", fmt::format("{} segments loaded.", *imported));
  refresh_data_summaries();
  playback_->reset_preview();
}

void VideoEditorWindow::import_cursor_data() {
  if (file_dialog_open_ || !document_->recording_path()) return;
  file_dialog_open_ = true;
  QPointer<VideoEditorWindow> self(this);
  const fs::path recording = *document_->recording_path();
  const std::array<std::string_view, 1> extensions{"json"};
  dialog::choose_file(this, "Import Cursor Data", dialog::name_filter("Cursor data", extensions))
      .then(this, [self, recording](std::optional<fs::path> chosen) {
        if (self) self->finish_cursor_import(chosen, recording);
      });
}

void VideoEditorWindow::finish_cursor_import(const std::optional<fs::path>& picked, const fs::path& recording) {
  file_dialog_open_ = false;
  if (!picked) return;
  std::error_code error;
  if (!fs::is_regular_file(*picked, error)) {
    notification::notify_video("Import failed",
                               "the source path is neither a regular file nor a symlink to a regular file");
    return;
  }
  fs::copy_file(*picked, project::cursor_data_path(recording), fs::copy_options::overwrite_existing, error);
  if (error) {
    notification::notify_video("Import failed", error.message());
    return;
  }
  notification::notify_video("Cursor data imported", "The cursor track was replaced.");
  refresh_data_summaries();
  playback_->reset_preview();
}

void VideoEditorWindow::remove_subtitles() {
  if (!document_->recording_path()) return;
  std::error_code error;
  fs::remove(project::subtitle_path(*document_->recording_path()), error);
  refresh_data_summaries();
  playback_->reset_preview();
}

void VideoEditorWindow::refresh_data_summaries() {
  subtitle_segment_count_.reset();
  subtitle_summary_.reset();
  cursor_summary_ = "Edit or replace cursor movement data";
  if (document_->recording_path()) {
    if (const auto subtitles = subtitles::load_subtitle_file(*document_->recording_path())) {
      subtitle_segment_count_ = subtitles->segments.size();
      std::string summary = fmt::format("{} segments", subtitles->segments.size());
      if (!subtitles->meta.model.empty()) summary += fmt::format(" · Generated with {} model", subtitles->meta.model);
      const auto& prompt = subtitles->meta.prompt;
      if (prompt && prompt->find_first_not_of(" \t\r\n") != std::string::npos) summary += " · Using custom prompt";
      subtitle_summary_ = std::move(summary);
    }
    if (const auto cursor = recorder::load_cursor_data(*document_->recording_path())) {
      cursor_summary_ = fmt::format("{} events, {:.1f}s duration", cursor->events.size(), cursor->meta.duration);
    }
  }
  refresh_panel();
}

void VideoEditorWindow::add_background_image() {
  // One file dialog at a time.
  if (file_dialog_open_) return;
  file_dialog_open_ = true;
  QPointer<VideoEditorWindow> self(this);
  dialog::choose_background_image(this).then(this, [self](std::optional<std::filesystem::path> chosen) {
    if (!self) return;
    self->file_dialog_open_ = false;
    if (chosen) self->document().set_background_image(*chosen);
  });
}

std::string VideoEditorWindow::transcription_prompt_input() const { return transcription_prompt_.toStdString(); }

void VideoEditorWindow::refresh_transcription_results() {
  refresh_data_summaries();
  playback_->reset_preview();
}

}  // namespace marvokel::video_editor
