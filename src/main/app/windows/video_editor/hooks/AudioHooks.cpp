// Stand-ins for preview audio and music retention until they land: no music
// session is registered and no retention record is written; both say so.
#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "app/windows/video_editor/VideoEditorWindow.h"

namespace marvokel::video_editor {

std::expected<std::shared_ptr<VideoEditorWindow::MusicSessionHold>, std::string>
VideoEditorWindow::open_music_session(const std::filesystem::path& bundle) {
  fmt::print(stderr, "[video-editor] music retention is not available in this build ({})\n", bundle.string());
  return std::shared_ptr<MusicSessionHold>();
}

void VideoEditorWindow::refresh_after_edit() {}

void VideoEditorWindow::record_retained_music(const std::vector<model::MusicTrack>& previous) {
  if (!recording_path_) return;
  std::set<std::string> current;
  for (const auto& track : state_.music_tracks)
    if (track.source == "music") current.insert(track.file_name);
  std::set<std::string> handled;
  for (const auto& track : previous) {
    if (track.source != "music" || current.contains(track.file_name) || !handled.insert(track.file_name).second)
      continue;
    fmt::print(stderr, "[video-editor] could not record retained music: music retention is not available in this build\n");
  }
}

void VideoEditorWindow::prepare_audio_rows(const std::filesystem::path& recording) {
  fmt::print(stderr, "[video-editor] preview audio is not available in this build ({})\n", recording.string());
}

void VideoEditorWindow::stop_scrub_audio() {}

}  // namespace marvokel::video_editor
