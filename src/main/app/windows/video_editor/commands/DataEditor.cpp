// The data editor's commands: open a side file's JSON text, check and save
// it, or drop it. Side files are small; all of it runs on the UI thread.
#include <fmt/format.h>

#include "app/video/files/AtomicWrite.h"
#include "app/video/project/ProjectPaths.h"
#include "app/video/recorder/SideFiles.h"
#include "app/video/subtitles/SubtitleData.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "common/files/FileIo.h"

namespace marvokel::video_editor {

namespace fs = std::filesystem;
using data_editor::DataKind;

namespace {

// The text a save writes, or the message the dialog shows instead.
std::expected<std::string, std::string> checked_document(DataKind kind, const std::string& text) {
  if (kind == DataKind::Subtitles) {
    auto parsed = subtitles::parse_subtitle_data(text);
    if (!parsed) return std::unexpected(fmt::format("Invalid subtitle data: {}", parsed.error()));
    if (parsed->segments.empty()) return std::unexpected(std::string("Invalid subtitle data: no segments"));
    auto pretty = subtitles::subtitle_data_to_json(*parsed);
    if (!pretty) return std::unexpected(fmt::format("Invalid subtitle data: {}", pretty.error()));
    return std::move(*pretty);
  }
  auto parsed = recorder::read_cursor_data(text);
  if (!parsed) return std::unexpected(fmt::format("Invalid cursor data: {}", parsed.error()));
  if (parsed->events.empty()) return std::unexpected(std::string("Invalid cursor data: no events"));
  return recorder::write_cursor_data(*parsed);
}

}  // namespace

fs::path VideoEditorWindow::data_file_path(DataKind kind, const fs::path& recording) {
  return kind == DataKind::Subtitles ? project::subtitle_path(recording) : project::cursor_data_path(recording);
}

bool VideoEditorWindow::data_editor_open() const { return data_editor_.has_value(); }

void VideoEditorWindow::open_data_editor(DataKind kind) {
  if (!document_->recording_path()) return;
  const QSize size = playback_->video_size().value_or(QSize(1920, 1080));
  auto text = files::read_file(data_file_path(kind, *document_->recording_path()));
  data_editor::DataEditor editor;
  editor.kind = kind;
  editor.text =
      text ? std::move(*text) : data_editor::build_template(kind, size.width(), size.height(), document_->edited_duration());
  data_editor_ = std::move(editor);
  notify();
}

void VideoEditorWindow::save_data_editor() {
  if (!data_editor_ || !document_->recording_path() || data_editor_->saving) return;
  data_editor_->saving = true;
  auto document = checked_document(data_editor_->kind, data_editor_->text);
  if (document) {
    // A failed write leaves the old file whole.
    if (auto written = video::write_file_atomically(data_file_path(data_editor_->kind, *document_->recording_path()), *document);
        !written) {
      document = std::unexpected(fmt::format("Could not save: {}", written.error()));
    }
  }
  data_editor_->saving = false;
  if (!document) {
    data_editor_->error = document.error();
    notify();
    return;
  }
  data_editor_.reset();
  refresh_data_summaries();
  playback_->reset_preview();
  notify();
}

void VideoEditorWindow::close_data_editor() {
  data_editor_.reset();
  notify();
}

void VideoEditorWindow::load_data_editor_template() {
  if (!data_editor_) return;
  const QSize size = playback_->video_size().value_or(QSize(1920, 1080));
  data_editor_->text = data_editor::build_template(data_editor_->kind, size.width(), size.height(), document_->edited_duration());
  data_editor_->error.reset();
  notify();
}

void VideoEditorWindow::load_data_editor_example() {
  if (!data_editor_) return;
  data_editor_->text = data_editor::build_example(data_editor_->kind);
  data_editor_->error.reset();
  notify();
}

void VideoEditorWindow::set_data_editor_text(std::string text) {
  if (data_editor_) data_editor_->text = std::move(text);
}

}  // namespace marvokel::video_editor
