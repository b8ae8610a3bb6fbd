// The project's side data as the panels show it: the subtitle and cursor
// summaries, read again whenever a command changed the files.
#include <filesystem>

#include <fmt/format.h>

#include "app/video/recorder/SideFiles.h"
#include "app/video/subtitles/SubtitleData.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/view/ViewState.h"

namespace marvokel::video_editor {

void VideoEditorWindow::refresh_panel() {
  if (view_) view_->panel_built = false;
  notify();
}

void VideoEditorWindow::hold_panel(bool held) {
  panel_held_ = held;
  if (!held) refresh_panel();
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

std::string VideoEditorWindow::transcription_prompt_input() const { return transcription_prompt_.toStdString(); }

void VideoEditorWindow::refresh_side_data() {
  refresh_data_summaries();
  playback_->reset_preview();
}

}  // namespace marvokel::video_editor
