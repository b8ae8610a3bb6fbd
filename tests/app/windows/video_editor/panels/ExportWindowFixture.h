#pragma once

// The export tests through the live editor window: what an edit must make of
// a beep-and-flash source, and the timeline gestures the tests edit with.
#include <algorithm>
#include <cmath>
#include <optional>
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

// Where the edit sounds the source's beeps: each audio track at its place on
// the output timeline, at its speed; beeps from `end_seconds` on are cut off.
inline std::vector<double> beeps_of_edit(const model::VideoEditorState& state, const std::vector<double>& source,
                                         double end_seconds) {
  std::vector<double> times;
  for (const model::MusicTrack& track : state.music_tracks) {
    if (track.source != "system" || !track.enabled) continue;
    for (double t : source) {
      if (t < track.trim_start || t >= track.original_duration - track.trim_end) continue;
      const double at = track.start_time + (t - track.trim_start) / track.speed;
      if (at < track.end_time && at < end_seconds) times.push_back(at);
    }
  }
  std::ranges::sort(times);
  return times;
}

// The onsets a reader that waits for 0.2 s of quiet can tell apart: those
// that follow the one before by more than 0.3 s (a beep sped up lasts less).
inline std::vector<double> separate_onsets(const std::vector<double>& onsets) {
  std::vector<double> kept;
  for (std::size_t i = 0; i < onsets.size(); ++i)
    if (i == 0 || onsets[i] - onsets[i - 1] > 0.3) kept.push_back(onsets[i]);
  return kept;
}

// The recording's sound on the audio lane, for a failure to name.
inline std::string sound_tracks(const model::VideoEditorState& state) {
  std::ostringstream out;
  for (const model::MusicTrack& track : state.music_tracks) {
    if (track.source != "system") continue;
    out << "sound " << track.start_time << "-" << track.end_time << " s, trimmed " << track.trim_start << " + "
        << track.trim_end << " of " << track.original_duration << " s at " << track.speed << (track.enabled ? "" : " off")
        << "; ";
  }
  return out.str();
}

// Where the source flashes and beeps. A recording also gives its frames: a
// loaded recorder misses some of what the player showed, so a flash may lie
// in fewer frames than it lasted, be split or be missing; the export is then
// held to the frames the recording holds.
struct SourceMarks {
  std::vector<double> flashes;
  std::vector<double> beeps;
  std::vector<test::LitFrame> frames;  // none for a made clip, which flashes on time
};

// The source time the edit shows at output time t: in the clip that plays
// then, at its speed; none past the last clip.
inline std::optional<double> source_time_at(const model::VideoEditorState& state, double t) {
  double offset = 0;
  for (const model::Segment& clip : state.segments) {
    const auto [length, speed] = clip.output_duration();
    if (t < offset + length) return clip.original_start + (t - offset) * speed;
    offset += length;
  }
  return std::nullopt;
}

enum class Lit { dark, bright, either };

// What a movie shows at time s: its latest frame at or before s. Within 2 ms
// of a change between a dark and a bright frame, either.
inline Lit lit_at(const std::vector<test::LitFrame>& frames, double s) {
  constexpr double kNear = 0.002;
  const auto after = std::ranges::upper_bound(frames, s, {}, &test::LitFrame::time);
  const std::size_t i = after == frames.begin() ? 0 : static_cast<std::size_t>(after - frames.begin()) - 1;
  const bool bright = frames[i].bright;
  if (i + 1 < frames.size() && frames[i + 1].bright != bright && frames[i + 1].time - s < kNear) return Lit::either;
  if (i > 0 && frames[i - 1].bright != bright && s - frames[i].time < kNear) return Lit::either;
  return bright ? Lit::bright : Lit::dark;
}

// The exported movie shows, frame by frame, the source frames the edit puts
// there, within one frame either way: each exported frame is lit as the edit
// is at it or a neighbour, and each frame the edit lights or darkens is so in
// the export at it or a neighbour.
inline ::testing::AssertionResult export_shows_source_frames(const fs::path& movie,
                                                             const model::VideoEditorState& state,
                                                             const std::vector<test::LitFrame>& source) {
  const std::vector<test::LitFrame> exported = test::lit_frames(movie);
  if (exported.empty() || source.empty()) return ::testing::AssertionFailure() << "no frames to compare";
  std::vector<Lit> edit;
  for (const test::LitFrame& frame : exported) {
    const auto at = source_time_at(state, frame.time);
    edit.push_back(at ? lit_at(source, *at) : Lit::either);
  }
  const auto seen = [&](std::size_t k) { return exported[k].bright ? Lit::bright : Lit::dark; };
  const auto name = [](Lit lit) { return lit == Lit::bright ? "bright" : "dark"; };
  for (std::size_t k = 0; k < exported.size(); ++k) {
    bool fits = false, shown = edit[k] == Lit::either;
    for (std::size_t j = k == 0 ? 0 : k - 1; j <= k + 1 && j < exported.size(); ++j) {
      fits = fits || edit[j] == Lit::either || edit[j] == seen(k);
      shown = shown || seen(j) == edit[k];
    }
    if (!fits || !shown)
      return ::testing::AssertionFailure()
             << "the exported frame at " << exported[k].time << " s is " << name(seen(k)) << " where the edit shows "
             << (edit[k] == Lit::either ? "either" : name(edit[k])) << " (flashes at "
             << listed(test::flash_times(exported)) << "; the source's at " << listed(test::flash_times(source))
             << ")";
  }
  return ::testing::AssertionSuccess();
}

// The made beep-and-flash clips: both at every whole second.
inline SourceMarks made_clip_marks(int seconds = 6) {
  SourceMarks marks;
  for (int k = 0; k < seconds; ++k) {
    marks.flashes.push_back(k);
    marks.beeps.push_back(k);
  }
  return marks;
}

// What a made clip holds, read from its file: a muxer may start its picture
// a little after its sound (WebM by 3 ms), and its flashes with it.
inline SourceMarks marks_of(const fs::path& movie) {
  SourceMarks marks;
  marks.frames = test::lit_frames(movie);
  marks.flashes = test::flash_times(marks.frames);
  marks.beeps = test::sound_marks(movie).onsets;
  return marks;
}

// The exported movie lasts as long as the edit and its sound as long as its
// picture, each within one frame; the source's flashes (or its frames, when
// given) and beeps are where the edit puts them, within a frame (and the 2 ms
// the beeps are read in).
inline ::testing::AssertionResult export_follows_edit(const fs::path& movie, const model::VideoEditorState& state,
                                               double edit_seconds, int frame_rate,
                                               const SourceMarks& source = made_clip_marks()) {
  const double frame = 1.0 / frame_rate;
  const test::StreamDurations durations = test::stream_durations(movie);
  if (std::abs(durations.video - edit_seconds) > frame + 1e-3)
    return ::testing::AssertionFailure() << "picture lasts " << durations.video << " s, the edit " << edit_seconds;
  if (std::abs(durations.audio - durations.video) > frame)
    return ::testing::AssertionFailure() << "sound lasts " << durations.audio << " s, the picture " << durations.video;
  if (!source.frames.empty()) {
    if (auto shown = export_shows_source_frames(movie, state, source.frames); !shown) return shown;
  } else if (auto flashes = same_times("flashes", test::flash_times(movie), flashes_of_edit(state, source.flashes),
                                       frame);
             !flashes) {
    return flashes;
  }
  // The sound goes on to the end of the last frame, up to a frame past the
  // edit's end; a beep that starts in the last 10 ms may not be heard.
  const double heard_until = durations.video - 0.01;
  std::vector<double> heard = test::sound_marks(movie).onsets;
  std::erase_if(heard, [&](double t) { return t >= heard_until; });
  // A sound played at another speed is stretched in grains of 1024 samples,
  // which can carry an onset up to a grain from its place.
  const bool stretched = std::ranges::any_of(state.music_tracks, [](const model::MusicTrack& t) {
    return t.source == "system" && std::abs(t.speed - 1) > 1e-9;
  });
  const double grain = stretched ? 1024.0 / 48000 : 0;
  auto beeps = same_times("beeps", separate_onsets(heard),
                          separate_onsets(beeps_of_edit(state, source.beeps, heard_until)), frame + 0.002 + grain);
  if (!beeps) beeps << " (the source's at " << listed(source.beeps) << "; " << sound_tracks(state) << ")";
  return beeps;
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
    const std::size_t before = window->document().state().segments.size();
    click(shown("timeline-cut"));
    ASSERT_TRUE(window->cut_tool());
    click_timeline(t);
    ASSERT_TRUE(test::run_until([&] { return window->document().state().segments.size() == before + 1; }));
    QTest::keyClick(window, Qt::Key_C);  // the Cut tool off again
    ASSERT_FALSE(window->cut_tool());
  }

  // Cuts the clips at output times `from` and `to` and deletes the clip
  // between them.
  void cut_out(double from, double to) {
    const std::size_t before = window->document().state().segments.size();
    ASSERT_NO_FATAL_FAILURE(cut_at(from));
    ASSERT_NO_FATAL_FAILURE(cut_at(to));
    ASSERT_NO_FATAL_FAILURE(click_timeline((from + to) / 2));
    click(shown("timeline-delete-segment"));
    ASSERT_TRUE(test::run_until([&] { return window->document().state().segments.size() == before + 1; }));
  }

  // Drags the end handle of clip `index` to output time `to`.
  void drag_clip_end(std::size_t index, double to) {
    const model::Segment clip = window->document().state().segments.at(index);
    QWidget* handle = find(window, QString::fromStdString("clip-handle-" + clip.id + "-end"));
    ASSERT_NE(handle, nullptr);
    double end = 0;
    for (std::size_t i = 0; i <= index; ++i) end += window->document().state().segments[i].output_duration().first;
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
