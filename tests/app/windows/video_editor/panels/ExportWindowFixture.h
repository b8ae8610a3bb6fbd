#pragma once

// The export tests through the live editor window: what an edit must make of
// a beep-and-flash source, and the timeline gestures the tests edit with.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "EditorWindowFixture.h"
#include "support/BeepFlash.h"

namespace marvokel::video_editor::window_test {

inline std::string listed(const std::vector<double>& values) {
  std::ostringstream out;
  for (double v : values) out << v << " ";
  return out.str();
}

// Each time in `seen` within `tolerance` of the time at the same place in
// `expected`, and as many of them.
inline ::testing::AssertionResult same_times(const char* what, const std::vector<double>& seen,
                                      const std::vector<double>& expected, double tolerance) {
  bool same = seen.size() == expected.size();
  for (std::size_t i = 0; same && i < seen.size(); ++i) same = std::abs(seen[i] - expected[i]) <= tolerance;
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " at " << listed(seen) << "instead of " << listed(expected);
}

// Where the edit shows the source's flashes: each clip after the ones
// before it, at its speed.
inline std::vector<double> flashes_of_edit(const model::VideoEditorState& state, const std::vector<double>& source) {
  std::vector<double> times;
  double offset = 0;
  for (const model::Segment& clip : state.segments) {
    const auto [length, speed] = clip.output_duration();
    for (double t : source)
      if (t >= clip.original_start && t < clip.original_end) times.push_back(offset + (t - clip.original_start) / speed);
    offset += length;
  }
  return times;
}

// Where the edit sounds the source's beeps: the recording's own sound is a
// track of the audio lane that the user cuts, trims and moves apart from the
// clips; beeps past the edit's end are cut off.
inline std::vector<double> beeps_of_edit(const model::VideoEditorState& state, const std::vector<double>& source,
                                  double edit_seconds) {
  std::vector<double> times;
  for (const model::MusicTrack& track : state.music_tracks) {
    if (track.source != "system" || !track.enabled) continue;
    for (double t : source) {
      if (t < track.trim_start || t >= track.original_duration - track.trim_end) continue;
      const double at = track.start_time + (t - track.trim_start) / track.speed;
      if (at < track.end_time && at < edit_seconds) times.push_back(at);
    }
  }
  std::ranges::sort(times);
  return times;
}

// Where the source flashes and beeps.
struct SourceMarks {
  std::vector<double> flashes;
  std::vector<double> beeps;
};

// The made beep-and-flash clips: both at every whole second.
inline SourceMarks made_clip_marks(int seconds = 6) {
  SourceMarks marks;
  for (int k = 0; k < seconds; ++k) {
    marks.flashes.push_back(k);
    marks.beeps.push_back(k);
  }
  return marks;
}

// The exported movie lasts as long as the edit and its sound as long as its
// picture, each within one frame; the source's flashes and beeps are where
// the edit puts them, within a frame (and the 2 ms the beeps are read in).
inline ::testing::AssertionResult export_follows_edit(const fs::path& movie, const model::VideoEditorState& state,
                                               double edit_seconds, int frame_rate,
                                               const SourceMarks& source = made_clip_marks()) {
  const double frame = 1.0 / frame_rate;
  const test::StreamDurations durations = test::stream_durations(movie);
  if (std::abs(durations.video - edit_seconds) > frame + 1e-3)
    return ::testing::AssertionFailure() << "picture lasts " << durations.video << " s, the edit " << edit_seconds;
  if (std::abs(durations.audio - durations.video) > frame)
    return ::testing::AssertionFailure() << "sound lasts " << durations.audio << " s, the picture " << durations.video;
  if (auto flashes = same_times("flashes", test::flash_times(movie), flashes_of_edit(state, source.flashes), frame);
      !flashes)
    return flashes;
  return same_times("beeps", test::sound_marks(movie).onsets, beeps_of_edit(state, source.beeps, edit_seconds),
                    frame + 0.002);
}

class ExportWindowTest : public PanelsWindowTest {
 protected:
  // The visible widget of that id, waited for: panels are rebuilt after
  // each change.
  template <typename T = QWidget>
  T* shown(const QString& id) {
    T* widget = nullptr;
    test::run_until([&] { return (widget = find<T>(window, id)) != nullptr; });
    EXPECT_NE(widget, nullptr) << id.toStdString();
    return widget;
  }

  void close_window() {
    if (!window) return;
    QPointer<VideoEditorWindow> alive(window);
    window->close();
    ASSERT_TRUE(test::run_until([&] { return alive.isNull(); }));
    window = nullptr;
  }

  // Clicks the clip under output time t (the first clip's row).
  void click_timeline(double t) {
    QWidget* lane = find(window, "video");
    ASSERT_NE(lane, nullptr);
    QWidget* target = nullptr;
    for (std::size_t i = 0; QWidget* item = clip_item(*window, i); ++i) {
      const QPoint local = timeline_point(*window, item, "video", t);
      if (item->rect().contains(local)) target = item;
    }
    ASSERT_NE(target, nullptr) << "no clip at " << t;
    QTest::mouseClick(target, Qt::LeftButton, {}, timeline_point(*window, target, "video", t));
    settle();
  }

  // Cuts the clips at output time t with the Cut tool.
  void cut_at(double t) {
    const std::size_t before = window->state().segments.size();
    click(shown("timeline-cut"));
    ASSERT_TRUE(window->cut_tool());
    click_timeline(t);
    ASSERT_TRUE(test::run_until([&] { return window->state().segments.size() == before + 1; }));
    QTest::keyClick(window, Qt::Key_C);  // the Cut tool off again
    ASSERT_FALSE(window->cut_tool());
  }

  // Drags the end handle of clip `index` to output time `to`.
  void drag_clip_end(std::size_t index, double to) {
    const model::Segment clip = window->state().segments.at(index);
    QWidget* handle = find(window, QString::fromStdString("clip-handle-" + clip.id + "-end"));
    ASSERT_NE(handle, nullptr);
    double end = 0;
    for (std::size_t i = 0; i <= index; ++i) end += window->state().segments[i].output_duration().first;
    QTest::mousePress(handle, Qt::LeftButton, {}, timeline_point(*window, handle, "video", end - 0.02));
    QTest::mouseMove(handle, timeline_point(*window, handle, "video", (end + to) / 2));
    QTest::mouseMove(handle, timeline_point(*window, handle, "video", to));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, timeline_point(*window, handle, "video", to));
    settle();
  }

  void press_times(const char* button, int times) {
    for (int i = 0; i < times; ++i) click(shown(button));
  }
};

}  // namespace marvokel::video_editor::window_test
