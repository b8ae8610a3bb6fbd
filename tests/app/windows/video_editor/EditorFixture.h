#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include <QCoreApplication>

#include "app/windows/video_editor/VideoEditorWindow.h"
#include "common/files/FileIo.h"
#include "support/LoggedErrors.h"
#include "support/QtApp.h"
#include "support/TempTree.h"

namespace marvokel::video_editor::test_support {

inline model::Segment clip(std::string id, double start, double end, std::optional<double> speed = std::nullopt) {
  return model::Segment{.id = std::move(id), .original_start = start, .original_end = end, .trim_min_start = start,
                        .trim_max_end = end, .speed = speed};
}

inline model::ZoomSegment zoom(std::string id, double start, double end) {
  model::ZoomSegment z;
  z.id = std::move(id);
  z.start_time = start;
  z.end_time = end;
  return z;
}

inline model::MusicTrack music(std::string id, std::string file_name, double start, double end) {
  model::MusicTrack track;
  track.id = std::move(id);
  track.file_name = std::move(file_name);
  track.start_time = start;
  track.end_time = end;
  return track;
}

// A recording bundle in a private folder and an editor on it (or on no
// recording), with short timers.
struct EditorFixture {
  static constexpr std::chrono::milliseconds kAutosave{150};
  static constexpr std::chrono::milliseconds kSidebarClose{60};

  // The stand-in "movie" cannot be opened by the preview, which logs that as
  // the error it is, whenever its job comes back.
  marvokel::test::AllowLoggedErrors stand_in_movie_errors;
  marvokel::test::TempTree tree;
  std::filesystem::path bundle = tree / "Demo.marvokel";
  std::unique_ptr<VideoEditorWindow> window;

  EditorFixture() {
    (void)marvokel::test::qt_app();
    std::filesystem::create_directories(bundle);
    (void)files::write_new_file(bundle / "recording.mov", "movie");
  }

  // A two-clip, 10-second project.
  static model::VideoEditorState two_clips() {
    model::VideoEditorState state;
    state.segments = {clip("a", 0, 4), clip("b", 4, 10)};
    state.source_duration = 10;
    return state;
  }

  VideoEditorWindow& open(model::VideoEditorState state, bool with_path = true, bool camera_track = false) {
    window = std::make_unique<VideoEditorWindow>(
        nullptr, with_path ? std::optional(bundle) : std::nullopt, OpenedProject{std::move(state), camera_track});
    window->set_delays_for_tests(kAutosave, kSidebarClose);
    return *window;
  }

  std::filesystem::path state_file() const { return bundle / "state.json"; }
};

}  // namespace marvokel::video_editor::test_support
