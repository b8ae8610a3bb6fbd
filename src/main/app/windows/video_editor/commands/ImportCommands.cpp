// The project's side data and pictures: image pickers for the first frame,
// the cursor and the background, subtitle and cursor imports.
#include <array>
#include <filesystem>

#include <QPointer>

#include <fmt/format.h>

#include "app/system/Dialog.h"
#include "app/system/Notification.h"
#include "app/video/files/AtomicWrite.h"
#include "app/video/project/ProjectPaths.h"
#include "app/video/subtitles/SubtitleData.h"
#include "app/windows/video_editor/commands/SrtImport.h"
#include "app/windows/video_editor/commands/VideoEditorCommands.h"
#include "app/windows/video_editor/document/VideoEditorDocument.h"
#include "common/files/FileIo.h"
#include "common/text/Ascii.h"

namespace marvokel::video_editor {

namespace fs = std::filesystem;

namespace {

std::string path_text(const fs::path& path) { return QString::fromStdString(path.string()).toStdString(); }

}  // namespace

void VideoEditorCommands::pick_image(std::function<void(VideoEditorCommands&, const fs::path&)> apply) {
  // One file dialog at a time.
  if (listener_.file_dialog_busy()) return;
  listener_.set_file_dialog_busy(true);
  QPointer<VideoEditorCommands> self(this);
  dialog::choose_background_image(listener_.dialog_parent()).then(this, [self, apply = std::move(apply)](std::optional<fs::path> chosen) {
    if (!self) return;
    self->listener_.set_file_dialog_busy(false);
    if (chosen) apply(*self, *chosen);
  });
}

void VideoEditorCommands::choose_first_frame_image() {
  pick_image([](VideoEditorCommands& c, const fs::path& image) { c.set_first_frame_image(image); });
}

void VideoEditorCommands::set_first_frame_image(const fs::path& image) {
  document_.edit_state([&](model::VideoEditorState& s) {
    s.first_frame.image_data = path_text(image);
    s.first_frame.enabled = true;
  });
}

void VideoEditorCommands::remove_first_frame_image() {
  document_.edit_state([](model::VideoEditorState& s) {
    s.first_frame.image_data.reset();
    s.first_frame.enabled = false;
  });
}

void VideoEditorCommands::choose_cursor_image() {
  pick_image([](VideoEditorCommands& c, const fs::path& image) { c.set_cursor_image(image); });
}

void VideoEditorCommands::set_cursor_image(const fs::path& image) {
  document_.edit_state([&](model::VideoEditorState& s) { s.cursor_style.custom_cursor_image = path_text(image); });
}

void VideoEditorCommands::remove_cursor_image() {
  document_.edit_state([](model::VideoEditorState& s) { s.cursor_style.custom_cursor_image.reset(); });
}

void VideoEditorCommands::import_subtitles() {
  if (listener_.file_dialog_busy() || !document_.recording_path()) return;
  listener_.set_file_dialog_busy(true);
  QPointer<VideoEditorCommands> self(this);
  const fs::path recording = *document_.recording_path();
  const std::array<std::string_view, 2> extensions{"json", "srt"};
  dialog::choose_file(listener_.dialog_parent(), "Import Subtitle Data", dialog::name_filter("Transcripts", extensions))
      .then(this, [self, recording](std::optional<fs::path> chosen) {
        if (self) self->finish_subtitle_import(chosen, recording);
      });
}

void VideoEditorCommands::finish_subtitle_import(const std::optional<fs::path>& picked, const fs::path& recording) {
  listener_.set_file_dialog_busy(false);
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
  listener_.refresh_side_data();
}

void VideoEditorCommands::import_cursor_data() {
  if (listener_.file_dialog_busy() || !document_.recording_path()) return;
  listener_.set_file_dialog_busy(true);
  QPointer<VideoEditorCommands> self(this);
  const fs::path recording = *document_.recording_path();
  const std::array<std::string_view, 1> extensions{"json"};
  dialog::choose_file(listener_.dialog_parent(), "Import Cursor Data", dialog::name_filter("Cursor data", extensions))
      .then(this, [self, recording](std::optional<fs::path> chosen) {
        if (self) self->finish_cursor_import(chosen, recording);
      });
}

void VideoEditorCommands::finish_cursor_import(const std::optional<fs::path>& picked, const fs::path& recording) {
  listener_.set_file_dialog_busy(false);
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
  listener_.refresh_side_data();
}

void VideoEditorCommands::remove_subtitles() {
  if (!document_.recording_path()) return;
  std::error_code error;
  fs::remove(project::subtitle_path(*document_.recording_path()), error);
  listener_.refresh_side_data();
}

void VideoEditorCommands::add_background_image() {
  pick_image([](VideoEditorCommands& c, const fs::path& image) { c.document_.set_background_image(image); });
}

}  // namespace marvokel::video_editor
