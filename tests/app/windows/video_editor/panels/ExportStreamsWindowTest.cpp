// Movies whose streams do not start together or do not come alone, opened and
// exported through the live editor window: a sound that starts before or
// after the picture, Matroska and WebM whose muxers start the picture a few
// milliseconds late and round every stamp to a millisecond, a second audio
// track. ffprobe and the beeps, flashes and frame levels read back from each
// export tell whether the picture kept its frames and the sound its place.
#include <cctype>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "ExportWindowFixture.h"
#include "app/main/CommandLine.h"
#include "app/main/Launch.h"

namespace marvokel::video_editor::window_test {
namespace {

constexpr int kRate = 30;
constexpr double kFrame = 1.0 / kRate;

std::string lavfi(const std::string& graph) { return "-f lavfi -i " + test::shell_quote(graph); }

// A movie whose sound starts `offset` seconds after its picture (before it
// when negative) and stays with it: the later stream leaves out what the
// earlier one holds before it starts, so each beep still sounds with its
// flash.
bool make_offset_movie(const fs::path& out, double offset, const std::string& codecs) {
  const std::string picture = test::beep_flash_picture(320, 240, kRate, 6);
  const std::string sound = test::beep_flash_sound(48000, "stereo", 6);
  const double late = std::max(offset, 0.0), early = std::max(-offset, 0.0);
  return test::make_media(
      out, fmt::format("{} {} -itsoffset {} {} -map 0:v -map 1:a {}", early > 0 ? fmt::format("-itsoffset {}", early) : "",
                       lavfi(early > 0 ? fmt::format("{},trim=start={},setpts=PTS-STARTPTS", picture, early) : picture),
                       late,
                       lavfi(late > 0 ? fmt::format("{},atrim=start={},asetpts=PTS-STARTPTS", sound, late) : sound),
                       codecs));
}

// Whole seconds of the source from `from` on, on the picture's time line,
// which starts with its first frame at `picture_start` of the source.
std::vector<double> marks_between(double from, double picture_start) {
  std::vector<double> times;
  for (int k = 0; k < 6; ++k)
    if (k >= from) times.push_back(k - picture_start);
  return times;
}

struct OffsetCase {
  const char* name;  // the file name
  double offset;     // where the sound starts after the picture
  const char* codecs;
};

void PrintTo(const OffsetCase& c, std::ostream* out) { *out << c.name; }

class ExportedSoundOffsets : public ExportWindowTest, public ::testing::WithParamInterface<OffsetCase> {};

// The export starts with the picture's first frame; a sound that starts later
// is preceded by silence, one that starts earlier is cut there, and every
// beep sounds with its flash.
TEST_P(ExportedSoundOffsets, KeepEachStreamsStart) {
  const OffsetCase& c = GetParam();
  const fs::path movie = tree / c.name;
  ASSERT_TRUE(make_offset_movie(movie, c.offset, c.codecs));
  open(movie);
  show_tab("export");
  choose(shown<QComboBox>("export-frame-rate"), QString("%1 FPS").arg(kRate));
  const fs::path out = export_movie(fs::path(c.name).stem().string() + "-exported.mp4");

  // Sound late: the picture from its start, the beeps from the first after
  // the sound starts. Sound early: both from the picture's start.
  const double picture_start = std::max(-c.offset, 0.0);
  const std::vector<double> flashes = marks_between(picture_start, picture_start);
  const std::vector<double> beeps = marks_between(std::max(c.offset, picture_start), picture_start);
  const test::StreamDurations durations = test::stream_durations(out);
  EXPECT_NEAR(durations.video, 6.0 - picture_start, kFrame + 1e-3);
  EXPECT_TRUE(same_times("flashes", test::flash_times(out), flashes, kFrame));
  EXPECT_TRUE(same_times("beeps", test::sound_marks(out).onsets, beeps, kFrame + 0.002));
}

INSTANTIATE_TEST_SUITE_P(
    Movies, ExportedSoundOffsets,
    ::testing::Values(OffsetCase{"sound-late.mp4", 0.5, "-c:v libx264 -pix_fmt yuv420p -c:a aac"},
                      OffsetCase{"sound-late.mkv", 0.5, "-c:v libx264 -pix_fmt yuv420p -c:a aac"},
                      OffsetCase{"sound-early.mkv", -0.5, "-c:v libx264 -pix_fmt yuv420p -c:a libopus"}),
    [](const ::testing::TestParamInfo<OffsetCase>& info) {
      std::string name = info.param.name;
      std::ranges::replace_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
      return name;
    });

// Frame n of these movies is grey at one of seven levels, n mod 7, so a
// duplicated or dropped frame shows in the sequence.
constexpr int kLevels = 7;
std::string level_picture(double seconds) {
  return fmt::format("color=c=black:s=320x240:r={}:d={},geq=lum='16+32*mod(N\\,{})':cb=128:cr=128", kRate, seconds,
                     kLevels);
}

// The level of each frame of a movie, read in the middle of the picture.
std::vector<int> frame_levels(const fs::path& movie) {
  const std::string graph = "movie=" + test::shell_quote(movie.string()) + ",crop=iw/8:ih/8,signalstats";
  const auto out = test::command_output("ffprobe -v error -f lavfi -i " + test::shell_quote(graph) +
                                        " -show_entries frame_tags=lavfi.signalstats.YAVG -of csv=p=0");
  std::vector<int> levels;
  std::istringstream lines(out.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) levels.push_back(static_cast<int>(std::lround((std::stod(line) - 16) / 32)));
  return levels;
}

// The frames ffprobe counts in the first video stream.
int counted_frames(const fs::path& movie) {
  const auto out = test::command_output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                        "stream=nb_read_frames -of csv=p=0 " +
                                        test::shell_quote(movie.string()));
  return std::atoi(out.out.c_str());
}

::testing::AssertionResult frames_one_to_one(const fs::path& movie, int expected) {
  const int counted = counted_frames(movie);
  if (counted != expected)
    return ::testing::AssertionFailure() << movie.filename() << " has " << counted << " frames, not " << expected;
  const std::vector<int> levels = frame_levels(movie);
  if (levels.size() != static_cast<std::size_t>(expected))
    return ::testing::AssertionFailure() << levels.size() << " levels read";
  for (std::size_t k = 0; k < levels.size(); ++k) {
    if (levels[k] != static_cast<int>(k % kLevels)) {
      std::string seen;
      for (std::size_t j = k >= 3 ? k - 3 : 0; j < std::min(levels.size(), k + 4); ++j) seen += fmt::format("{} ", levels[j]);
      return ::testing::AssertionFailure() << "frame " << k << " shows source frame level " << levels[k]
                                           << " instead of " << k % kLevels << " (frames around it: " << seen << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

struct ContainerCase {
  const char* name;
  const char* codecs;
};

void PrintTo(const ContainerCase& c, std::ostream* out) { *out << c.name; }

class ExportedFrameCounts : public ExportWindowTest, public ::testing::WithParamInterface<ContainerCase> {};

// Exported as it is, and with a wallpaper (every frame drawn by the app):
// each source frame once, none twice, as many as the source has.
TEST_P(ExportedFrameCounts, AreTheSources) {
  const ContainerCase& c = GetParam();
  const fs::path movie = tree / c.name;
  ASSERT_TRUE(test::make_media(movie, lavfi(level_picture(6)) + " " + lavfi(test::beep_flash_sound(48000, "stereo", 6)) +
                                          " -map 0:v -map 1:a " + c.codecs));
  ASSERT_TRUE(frames_one_to_one(movie, 6 * kRate)) << "the source";
  open(movie);
  show_tab("export");
  choose(shown<QComboBox>("export-frame-rate"), QString("%1 FPS").arg(kRate));
  const std::string stem = fs::path(c.name).stem().string();
  EXPECT_TRUE(frames_one_to_one(export_movie(stem + "-as-is.mp4"), 6 * kRate));

  show_tab("wallpaper");
  click(shown(QString::number(2000)));  // the first built-in wallpaper
  ASSERT_TRUE(window->document().state().wallpaper.enabled);
  EXPECT_TRUE(frames_one_to_one(export_movie(stem + "-on-wallpaper.mp4"), 6 * kRate));
}

INSTANTIATE_TEST_SUITE_P(
    Movies, ExportedFrameCounts,
    ::testing::Values(
        ContainerCase{"vp9-opus.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 1M -c:a libopus"},
        ContainerCase{"vp9-opus.mkv", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 1M -c:a libopus"},
        ContainerCase{"h264-aac.mkv", "-c:v libx264 -pix_fmt yuv420p -c:a aac"},
        ContainerCase{"h264-aac.mp4", "-c:v libx264 -pix_fmt yuv420p -c:a aac"}),
    [](const ::testing::TestParamInfo<ContainerCase>& info) {
      std::string name = info.param.name;
      std::ranges::replace_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
      return name;
    });

// A Matroska movie given on the command line, as a file manager or a shell
// passes it, opens in the video editor and exports.
TEST_F(ExportWindowTest, AMatroskaMovieOpensFromTheCommandLine) {
  const fs::path movie = tree / "clip.mkv";
  ASSERT_TRUE(test::make_beep_flash_movie(movie, kRate, 48000, "stereo", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac"));
  app::install_shell_actions(context);
  main::act_on_command_line(context, {"marvokel-app", movie.string()});
  opened_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->document().recording_path(), movie);
  show_tab("export");
  choose(shown<QComboBox>("export-frame-rate"), QString("%1 FPS").arg(kRate));
  const fs::path out = export_movie("clip-exported.mp4");
  EXPECT_EQ(counted_frames(out), 6 * kRate);
  EXPECT_TRUE(export_follows_edit(out, window->document().state(), window->document().edited_duration(), kRate, marks_of(movie)));
}

// Only the first of two audio tracks is exported, and the Export panel says
// so, as it says when sound is mixed to stereo.
TEST_F(ExportWindowTest, ASecondAudioTrackIsLeftOutWithANote) {
  const fs::path movie = tree / "two-tracks.mp4";
  // The second track, 5.1, sounds all the time: FFmpeg would pick it for its
  // channels.
  ASSERT_TRUE(test::make_media(
      movie, lavfi(test::beep_flash_picture(320, 240, kRate, 6)) + " " +
                 lavfi(test::beep_flash_sound(48000, "stereo", 6)) + " " +
                 lavfi("sine=frequency=440:sample_rate=48000:duration=6,aformat=channel_layouts=5.1") +
                 " -map 0:v -map 1:a -map 2:a -c:v libx264 -pix_fmt yuv420p -c:a aac"));
  open(movie);
  show_tab("export");
  choose(shown<QComboBox>("export-frame-rate"), QString("%1 FPS").arg(kRate));
  QLabel* note = shown<QLabel>("export-output-note");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text().toStdString(), "Only the first of the file's 2 audio tracks is exported.");
  screenshot("export-second-audio-track");

  const fs::path out = export_movie("two-tracks-exported.mp4");
  EXPECT_TRUE(export_follows_edit(out, window->document().state(), window->document().edited_duration(), kRate));
}

}  // namespace
}  // namespace marvokel::video_editor::window_test
