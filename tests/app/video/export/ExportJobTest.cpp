#include "app/video/export/ExportJob.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "common/files/FileIo.h"
#include "support/CommandOutput.h"
#include "support/MediaFixtures.h"
#include "support/QtApp.h"
#include "support/TempTree.h"
#include "app/video/audio/AudioTrack.h"
#include "app/video/composition/VideoCompositor.h"
#include "app/video/project/ProjectPaths.h"
#include "app/video/reconcile/Reconcile.h"
#include "app/video/recorder/SideFiles.h"

namespace marvokel::video_export {
namespace {

using namespace test_support;

// A 2 s bundle recording (160 x 120 test pattern with a tone in the movie).
struct Recording {
  test::TempTree tree;
  std::filesystem::path bundle = tree / "Demo.marvokel";
  Recording() {
    test::qt_app();
    std::filesystem::create_directory(bundle);
    const auto movie = project::recording_path(bundle);
    test::make_media(movie, "-f lavfi -i testsrc=size=160x120:rate=10:duration=2 -f lavfi -i "
                            "sine=frequency=440:duration=2 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest");
  }
  ExportRequest request(const std::string& format, const std::string& name) const {
    ExportRequest r;
    r.state.export_settings.format = format;
    r.state.export_settings.resolution = "original";
    r.state.export_settings.frame_rate = "10";
    r.state.export_settings.quality_preset = "web-low";
    r.recording_path = bundle;
    r.output_path = tree / name;
    return r;
  }
};

TEST(ExportJob, Mp4OfARecordingWithItsAudio) {
  Recording rec;
  std::vector<float> progress;
  auto result = run_export(rec.request("mp4", "out.mp4"), true, [&](float p) { progress.push_back(p); }, {});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, rec.tree / "out.mp4");
  const auto video = probe(*result, "-count_frames -select_streams v -show_entries stream=codec_name,nb_read_frames");
  // 2 s at 10 fps; the movie's measured length may run a few milliseconds over (one more frame).
  EXPECT_THAT(video, ::testing::AnyOf("h264,20\n", "h264,21\n"));
  // The movie's own audio goes in when it decodes; audio that fails is left out, never a failure.
  const bool audio_decodes = audio::decode_pcm(project::recording_path(rec.bundle)).has_value();
  EXPECT_EQ(probe(*result, "-select_streams a -show_entries stream=codec_name"), audio_decodes ? "aac\n" : "");
  const auto size = probe(*result, "-select_streams v -show_entries stream=width,height");
  EXPECT_NE(size, "");
  ASSERT_FALSE(progress.empty());
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  EXPECT_TRUE(children_gone_within(std::chrono::seconds(10)));
}

// The save dialog keeps the name the user typed: without an extension the
// export is still an MP4 under that name, whether it is drawn or not.
TEST(ExportJob, AnMp4NamedWithoutAnExtensionIsAnMp4UnderThatName) {
  Recording rec;
  for (const bool drawn : {false, true}) {
    SCOPED_TRACE(drawn ? "drawn" : "as it is");
    auto request = rec.request("mp4", drawn ? "drawn-clip" : "clip");
    request.state.wallpaper.enabled = drawn;
    auto result = run_export(request, true, {}, {});
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, request.output_path);
    EXPECT_THAT(probe(*result, "-show_entries format=format_name"), ::testing::HasSubstr("mp4"));
    EXPECT_EQ(probe(*result, "-select_streams v -show_entries stream=codec_name"), "h264\n");
  }
}

// The loudest sample of 48 kHz stereo sound between two times in seconds.
int peak_between(const audio::PcmBuffer& pcm, double from, double to) {
  int most = 0;
  for (std::size_t i = std::size_t(from * 48000) * 2; i < std::min(pcm.size(), std::size_t(to * 48000) * 2); ++i)
    most = std::max(most, std::abs(int(pcm[i])));
  return most;
}

TEST(ExportJob, KeyboardClicksSoundAtTheirPresses) {
  Recording rec;
  ASSERT_TRUE(files::write_new_file(project::keys_data_path(rec.bundle),
                                    R"({"events": [{"timestamp": 0.5, "key": "a", "type": "down"},
                                                   {"timestamp": 0.6, "key": "a", "type": "up"},
                                                   {"timestamp": 1.5, "key": "b", "type": "down"}],
                                        "meta": {"duration": 2}})"));
  auto request = rec.request("mp4", "out.mp4");
  request.state.audio_style.system_audio_enabled = false;  // only the clicks are heard
  request.state.audio_style.keyboard_sound_enabled = true;
  request.state.audio_style.keyboard_sound_volume = 1;
  auto result = run_export(std::move(request), true, {}, {});
  ASSERT_TRUE(result) << result.error();
  const auto pcm = audio::decode_pcm(*result);
  ASSERT_TRUE(pcm);
  const auto peak = [&](double from, double to) { return peak_between(*pcm, from, to); };
  EXPECT_GT(peak(0.5, 0.6), 1000) << "the first press";
  EXPECT_GT(peak(1.5, 1.6), 1000) << "the second press";
  EXPECT_LT(peak(0, 0.45), 100) << "silence before";
  EXPECT_LT(peak(0.7, 1.45), 100) << "the release is not heard";
}

// A bundle's system sound and microphone, each heard where it sounds and
// only when the project plays it, and no sound track when neither plays.
TEST(ExportJob, TheBundlesSystemSoundAndMicrophoneAreMixedAsTheProjectPlaysThem) {
  test::TempTree tree;
  test::qt_app();
  const auto bundle = tree / "Voices.marvokel";
  std::filesystem::create_directory(bundle);
  ASSERT_TRUE(test::make_media(project::recording_path(bundle),
                               "-f lavfi -i color=c=gray:s=64x48:r=10:d=2 -c:v libx264 -pix_fmt yuv420p -an -f mov"));
  // The system sound in the first second, the microphone in the second.
  ASSERT_TRUE(test::make_movie(project::system_audio_path(bundle),
                               "aevalsrc=exprs=if(lt(t\\,1)\\,0.3*sin(2*PI*440*t)\\,0):d=2:s=48000", "-c:a aac -f ipod"));
  ASSERT_TRUE(test::make_movie(project::mic_audio_path(bundle),
                               "aevalsrc=exprs=if(gte(t\\,1)\\,0.3*sin(2*PI*660*t)\\,0):d=2:s=48000", "-c:a aac -f ipod"));
  const struct {
    bool system, mic;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "system " << c.system << ", microphone " << c.mic);
    ExportRequest request;
    request.state.export_settings.resolution = "original";
    request.state.export_settings.frame_rate = "10";
    request.state.export_settings.quality_preset = "web-low";
    request.state.audio_style.system_audio_enabled = c.system;
    request.state.audio_style.mic_audio_enabled = c.mic;
    request.recording_path = bundle;
    request.output_path = tree / "out.mp4";
    auto result = run_export(request, true, {}, {});
    ASSERT_TRUE(result) << result.error();
    if (!c.system && !c.mic) {
      EXPECT_EQ(probe(*result, "-select_streams a -show_entries stream=codec_name"), "");
      continue;
    }
    const auto pcm = audio::decode_pcm(*result);
    ASSERT_TRUE(pcm);
    EXPECT_EQ(peak_between(*pcm, 0.2, 0.8) > 3000, c.system) << peak_between(*pcm, 0.2, 0.8);
    EXPECT_EQ(peak_between(*pcm, 1.2, 1.8) > 3000, c.mic) << peak_between(*pcm, 1.2, 1.8);
  }
}

TEST(ExportJob, GifThroughFfmpegAtTheChosenWidth) {
  Recording rec;
  auto request = rec.request("gif", "out.gif");
  request.state.export_settings.resolution = "480p";  // GIF width 854, scaled by FFmpeg
  std::vector<float> progress;
  auto result = run_export(std::move(request), true, [&](float p) { progress.push_back(p); }, {});
  ASSERT_TRUE(result) << result.error();
  auto bytes = files::read_file(*result);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->substr(0, 6), "GIF89a");
  EXPECT_EQ(probe(*result, "-show_entries stream=width").substr(0, 4), "854\n");
  EXPECT_FALSE(std::filesystem::exists(rec.tree / "out.gif-temp.mp4"));
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
}

// A GIF's recording is decoded lean (its encoder runs beside the decode);
// an MP4's keeps the usual command. An FFmpeg that logs its arguments stands
// in for the real one.
TEST(ExportJob, OnlyAGifDecodesItsRecordingLean) {
  Recording rec;
  const auto log = rec.tree / "ffmpeg.log";
  const auto wrapper = rec.tree / "ffmpeg";
  std::ofstream(wrapper) << "#!/bin/sh\necho \"$*\" >> '" << log.string() << "'\nexec /usr/bin/ffmpeg \"$@\"\n";
  std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
  ASSERT_EQ(::setenv("MARVOKEL_FFMPEG_PATH", wrapper.c_str(), 1), 0);
  struct Unset {
    ~Unset() { ::unsetenv("MARVOKEL_FFMPEG_PATH"); }
  } unset;
  for (const std::string format : {"gif", "mp4"}) {
    std::filesystem::remove(log);
    auto request = rec.request(format, "out." + format);
    request.state.export_settings.resolution = "480p";  // scaled: the frames are composed
    auto result = run_export(std::move(request), true, {}, {});
    ASSERT_TRUE(result) << format << ": " << result.error();
    std::ifstream in(log);
    int streams = 0, lean = 0;
    for (std::string line; std::getline(in, line);) {
      if (!line.contains("showinfo=checksum=0") || !line.contains("-f rawvideo")) continue;
      ++streams;
      if (line.contains("-threads:v 4 -thread_type:v slice")) ++lean;
    }
    EXPECT_GT(streams, 0) << format;
    EXPECT_EQ(lean, format == "gif" ? streams : 0) << format;
  }
}

TEST(ExportJob, CancelLeavesNoOutputAndNoChild) {
  Recording rec;
  std::atomic<int> checks = 0;
  auto result = run_export(rec.request("mp4", "out.mp4"), true, {}, [&] { return ++checks > 5; });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "the export was cancelled");
  EXPECT_FALSE(std::filesystem::exists(rec.tree / "out.mp4"));
  EXPECT_TRUE(children_gone_within(std::chrono::seconds(10)));
}

// Every file in the folder but the bundle.
std::vector<std::string> outputs(const test::TempTree& tree) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(tree.root()))
    if (entry.path().filename() != "Demo.marvokel") out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ExportJob, AFileTheExportWouldReplaceSurvivesAFailureOrCancel) {
  struct Case {
    const char* format;
    const char* name;
    float cancel_from;  // progress from which the cancel check says yes; above 1: never
    bool replaced;
  } cases[] = {
      {"mp4", "out.mp4", 0.2f, false},
      {"gif", "out.gif", 0.2f, false},   // while the intermediate movie is encoded
      {"gif", "out.gif", 0.71f, false},  // during the conversion
      {"mp4", "out.mp4", 2.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.cancel_from));
    Recording rec;
    ASSERT_TRUE(files::write_new_file(rec.tree / c.name, "the user's file", 0640));
    std::atomic<float> reached = 0;
    const video_export::ProgressCallback progress = [&](float p) { reached = p; };
    const video_export::CancelCheck cancel = [&] { return reached >= c.cancel_from; };
    auto result = run_export(rec.request(c.format, c.name), true, progress, cancel);
    EXPECT_EQ(result.has_value(), c.replaced);
    const auto bytes = files::read_file(rec.tree / c.name).value();
    if (c.replaced) EXPECT_EQ(probe(rec.tree / c.name, "-select_streams v -show_entries stream=codec_name"), "h264\n");
    else EXPECT_EQ(bytes, "the user's file");
    EXPECT_EQ(test::file_mode(rec.tree / c.name), 0640u) << "the mode the user gave their file";
    EXPECT_EQ(outputs(rec.tree), std::vector<std::string>{c.name});  // nothing left beside it
    EXPECT_TRUE(children_gone_within(std::chrono::seconds(10)));
  }
}

// The centre luma of every frame of a movie, as FFmpeg decodes it.
std::vector<int> centre_lumas(const std::filesystem::path& movie, int width, int height) {
  const auto raw = test::command_output("ffmpeg -v error -i '" + movie.string() + "' -f rawvideo -pix_fmt yuv420p -");
  const std::size_t frame = static_cast<std::size_t>(width * height * 3 / 2);
  std::vector<int> lumas;
  for (std::size_t at = 0; at + frame <= raw.out.size(); at += frame)
    lumas.push_back(static_cast<unsigned char>(raw.out[at + static_cast<std::size_t>(height / 2 * width + width / 2)]));
  return lumas;
}

// Output frame i of a 10 fps export shows the recording's frame i (luma
// 16 + 7i), whether the recording goes through as it is or every frame is
// drawn: an enabled wallpaper with nothing on it draws the same picture the
// long way. Only the first keeps the recording's colour tags.
TEST(ExportJob, EveryFrameInOrderAsItIsOrDrawn) {
  test::TempTree tree;
  test::qt_app();
  const auto bundle = tree / "Coded.marvokel";
  std::filesystem::create_directory(bundle);
  ASSERT_TRUE(test::make_media(project::recording_path(bundle),
                               "-f lavfi -i color=c=black:s=64x48:r=10:d=3,geq=lum=16+N*7:cb=128:cr=128 -c:v libx264 "
                               "-qp 0 -pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709 "
                               "-f mov"));
  const struct {
    const char* name;
    bool drawn;
  } cases[] = {{"as-it-is.mp4", false}, {"drawn.mp4", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExportRequest request;
    request.state.export_settings.resolution = "original";
    request.state.export_settings.frame_rate = "10";
    request.state.export_settings.quality_preset = "web-low";
    request.state.wallpaper.enabled = c.drawn;
    request.recording_path = bundle;
    request.output_path = tree / c.name;
    std::vector<float> progress;
    auto result = run_export(request, true, [&](float p) { progress.push_back(p); }, {});
    ASSERT_TRUE(result) << result.error();
    const auto lumas = centre_lumas(*result, 64, 48);
    ASSERT_EQ(lumas.size(), 30u);
    for (std::size_t i = 0; i < lumas.size(); ++i) EXPECT_NEAR(lumas[i], 16 + 7 * static_cast<int>(i), 3) << i;
    EXPECT_EQ(probe(*result, "-select_streams v -show_entries stream=color_space"), c.drawn ? "unknown\n" : "bt709\n");
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_TRUE(children_gone_within(std::chrono::seconds(10)));
  }
}

// Every frame of a movie as RGB, 3 bytes a pixel, as FFmpeg decodes it.
std::vector<QImage> rgb_frames(const std::filesystem::path& movie, int width, int height) {
  const auto raw = test::command_output("ffmpeg -v error -i '" + movie.string() + "' -f rawvideo -pix_fmt rgb24 -");
  const std::size_t frame = static_cast<std::size_t>(width * height * 3);
  std::vector<QImage> frames;
  for (std::size_t at = 0; at + frame <= raw.out.size(); at += frame) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
      std::memcpy(image.scanLine(y), raw.out.data() + at + static_cast<std::size_t>(y * width * 3),
                  static_cast<std::size_t>(width * 3));
    frames.push_back(std::move(image));
  }
  return frames;
}

// A recording bundle as the daemon leaves one: the movie (mid grey, tagged
// BT.709 as the recorder tags it) and cursor.json with the pointer moving
// across it and a click. The default composition draws the cursor over the
// frames and nothing else; the export shows every frame with the cursor
// where the compositor draws it, whether that export decodes, draws and
// encodes the recording's own pictures or composes every frame in full.
TEST(ExportJob, TheCursorIsDrawnOverTheRecordingWhereTheCompositorDrawsIt) {
  test::TempTree tree;
  test::qt_app();
  constexpr int kWidth = 160, kHeight = 120;
  const auto bundle = tree / "Pointer.marvokel";
  std::filesystem::create_directory(bundle);
  ASSERT_TRUE(test::make_media(project::recording_path(bundle),
                               "-f lavfi -i color=c=0x808080:s=160x120:r=10:d=2 -c:v libx264 -qp 0 -pix_fmt yuv420p "
                               "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -f mov"));
  recorder::CursorData cursor;
  cursor.recording_area = {kWidth, kHeight};
  const auto event = [](double t, double x, double y, const char* type) {
    recorder::CursorEvent e;
    e.timestamp = t, e.x = x, e.y = y, e.type = type;
    if (e.type != "move") e.button = "left";
    return e;
  };
  cursor.events = {event(0.0, 0.2, 0.3, "move"), event(1.0, 0.7, 0.6, "move"), event(1.2, 0.7, 0.6, "down"),
                   event(1.3, 0.7, 0.6, "up"), event(2.0, 0.3, 0.5, "move")};
  ASSERT_TRUE(files::write_new_file(project::cursor_data_path(bundle), recorder::write_cursor_data(cursor)));

  const auto screen = rgb_frames(project::recording_path(bundle), kWidth, kHeight);
  ASSERT_FALSE(screen.empty());
  const struct {
    const char* name;
    bool composed;  // a wallpaper that adds nothing sends every frame the long way
  } cases[] = {{"recording-and-cursor.mp4", false}, {"composed.mp4", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExportRequest request;
    request.state.export_settings.resolution = "original";
    request.state.export_settings.frame_rate = "10";
    request.state.export_settings.quality_preset = "studio";
    request.state.cursor_style.size = 60;
    request.state.cursor_style.color = "#e02020";  // a red body: chroma shows
    request.state.wallpaper.enabled = c.composed;
    request.recording_path = bundle;
    request.output_path = tree / c.name;
    auto result = run_export(request, true, {}, {});
    ASSERT_TRUE(result) << result.error();
    const auto frames = rgb_frames(*result, kWidth, kHeight);
    ASSERT_EQ(frames.size(), 20u);

    composition::CompositorInput input;
    input.state = request.state;
    input.state.wallpaper.enabled = false;
    ASSERT_TRUE(camera_segments_from_meta(bundle, input.state, false, 2.0));  // the clips, as the export has them
    input.cursor_data = cursor;
    input.source_width = kWidth;
    input.source_height = kHeight;
    input.frame_rate = 10;
    composition::VideoCompositor compositor(std::move(input));
    const QImage grey = screen.front().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (std::size_t i = 0; i < frames.size(); i += 3) {
      SCOPED_TRACE(i);
      auto expected = compositor.render_frame_at({grey, std::nullopt}, static_cast<double>(i) / 10);
      ASSERT_TRUE(expected);
      const QImage want = expected->convertToFormat(QImage::Format_RGB888);
      // The cursor's red body and light outline show where they are drawn,
      // and the rest of the frame stays the recording's grey.
      const auto apart = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 40;
      };
      int cursor_pixels = 0, mismatched = 0;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          if (apart(want.pixel(x, y), grey.pixel(x, y))) ++cursor_pixels;
          if (apart(want.pixel(x, y), frames[i].pixel(x, y))) ++mismatched;
        }
      }
      EXPECT_GT(cursor_pixels, 100);
      // 4:2:0 chroma and the encoder blur the cursor's edges; a cursor out of
      // place, or of the wrong colour, misses most of its pixels.
      EXPECT_LT(mismatched, cursor_pixels / 4);
    }
  }
}

TEST(ExportJob, FailuresAreErrors) {
  Recording rec;
  auto request = rec.request("mp4", "out.mp4");
  request.recording_path = rec.tree / "Missing.marvokel";
  EXPECT_EQ(run_export(request, true, {}, {}).error(), "the recording could not be decoded");

  auto bad_output = rec.request("mp4", "no-folder/out.mp4");
  auto result = run_export(bad_output, true, {}, {});
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().empty());
  EXPECT_TRUE(children_gone_within(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace marvokel::video_export
