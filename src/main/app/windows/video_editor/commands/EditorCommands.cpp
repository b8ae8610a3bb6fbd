// The editor's one-shot commands that derive data: automatic zoom from the
// cursor track, and subtitles (the transcriber is not part of this build).
#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "app/system/Notification.h"
#include "app/video/auto_zoom/AutoZoom.h"
#include "app/video/recorder/SideFiles.h"
#include "app/windows/video_editor/VideoEditorWindow.h"

namespace marvokel::video_editor {

void VideoEditorWindow::auto_zoom() {
  if (!recording_path_) return;
  const auto cursor = recorder::load_cursor_data(*recording_path_);
  if (!cursor) {
    notification::notify_video("No cursor data", "This recording has no pointer track to zoom from.");
    return;
  }
  const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  auto generated = auto_zoom::generate_segments(*cursor, static_cast<std::uint64_t>(now_ms));
  if (generated.empty()) {
    notification::notify_video("Nothing to zoom", "No activity in this recording was worth a zoom.");
    return;
  }
  edit_state([&](model::VideoEditorState& state) {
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

void VideoEditorWindow::start_transcription() {
  if (transcription_status_.running() || !recording_path_) return;
  fmt::print(stderr, "[video-editor] transcription is not available in this build\n");
  notification::notify_video("Whisper not installed", "The transcription engine is not bundled with this build.");
}

}  // namespace marvokel::video_editor
