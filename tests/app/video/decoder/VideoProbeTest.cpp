#include "app/video/decoder/VideoProbe.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "app/video/tools/FfmpegTool.h"
#include "support/MediaFixtures.h"
#include "support/TempTree.h"

namespace marvokel::decoder {
namespace {

std::string summary(const std::string& video_line, const std::string& after = "",
                    const std::string& duration = "  Duration: 00:00:10.00, start: 0.000000, bitrate: 1 kb/s") {
  return "Input #0, mov,mp4, from 'x.mp4':\n" + duration + "\n" + video_line + "\n" + after;
}

TEST(ParseProbeOutput, TheWorkedExample) {
  const std::string text =
      "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'a.mov':\r\n"
      "  Duration: 00:01:02.50, start: 0.033000, bitrate: 900 kb/s\r\n"
      "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(tv, progressive), 1440x1080 "
      "[SAR 4:3 DAR 16:9], 800 kb/s, 29.97 fps, 29.97 tbr, 30k tbn (default)\r\n"
      "    Side data:\r\n"
      "      displaymatrix: rotation of -90.00 degrees\r\n"
      "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo, fltp, 128 kb/s\r\n";
  auto probe = parse_probe_output(text);
  ASSERT_TRUE(probe);
  EXPECT_DOUBLE_EQ(probe->duration, 62.5);
  EXPECT_DOUBLE_EQ(probe->start_time, 0.033);
  EXPECT_EQ(probe->width, 1080u);
  EXPECT_EQ(probe->height, 1920u);
  EXPECT_DOUBLE_EQ(probe->frame_rate, 29.97);
  EXPECT_TRUE(probe->has_audio);
  EXPECT_TRUE(probe->needs_scale);
}

TEST(ParseSoundFormat, TheFirstAudioStreamsRateAndLayout) {
  const std::pair<std::string, SoundFormat> cases[] = {
      {"  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, 5.1, fltp, 394 kb/s (default)\n"
       "  Stream #0:2: Audio: mp3, 22050 Hz, mono, fltp\n",
       {44100, "5.1", 2}},
      {"  Stream #0:1: Audio: vorbis, 48000 Hz, stereo, fltp (default)", {48000, "stereo"}},
      {"  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 8000 Hz, 3 channels, s16, 384 kb/s", {8000, "3 channels"}},
      {"  Stream #0:0: Audio: opus", {0, ""}},
  };
  for (const auto& [line, format] : cases) EXPECT_EQ(parse_sound_format(summary("  Stream #0:0: Video: h264", line)), format) << line;
  // Every audio stream of the input is counted, those of an output are not.
  EXPECT_EQ(parse_sound_format(summary("  Stream #0:0: Video: h264",
                                       "  Stream #0:1: Audio: aac, 48000 Hz, stereo\n"
                                       "  Stream #0:2(eng): Audio: aac, 44100 Hz, 5.1\n"
                                       "Output #0, null, to 'pipe:':\n"
                                       "  Stream #0:0: Audio: pcm_s16le, 48000 Hz, stereo\n")),
            (SoundFormat{48000, "stereo", 2}));
  EXPECT_EQ(parse_sound_format(summary("  Stream #0:0: Video: h264, yuv420p, 64x48")), std::nullopt);
}

TEST(ParseProbeOutput, PixelAspectCorrections) {
  struct Case {
    std::string size_and_sar;
    std::uint32_t width, height;
    bool needs_scale;
  } cases[] = {
      {"1000x1000 [SAR 1:1 DAR 1:1]", 1000, 1000, false},
      {"1000x1000 [SAR 0:1 DAR 0:1]", 1000, 1000, false},
      {"1000x1000 [SAR 1:2 DAR 1:2]", 1000, 2000, true},
      {"1001x1000 [SAR 3:2 DAR 3003:2000]", 1502, 1000, true},  // 1501.5 rounds up
      {"1000x1000 [SAR x:2 DAR 1:2]", 1000, 1000, false},
      {"1000x1000 [SAR 2:1 DAR 2:1]", 2000, 1000, true},
  };
  for (const auto& c : cases) {
    auto probe = parse_probe_output(summary("  Stream #0:0: Video: h264, yuv420p, " + c.size_and_sar + ", 25 fps"));
    ASSERT_TRUE(probe) << c.size_and_sar;
    EXPECT_EQ(probe->width, c.width) << c.size_and_sar;
    EXPECT_EQ(probe->height, c.height) << c.size_and_sar;
    EXPECT_EQ(probe->needs_scale, c.needs_scale) << c.size_and_sar;
  }
}

TEST(ParseProbeOutput, TooManyPixelsAfterCorrectionFails) {
  EXPECT_FALSE(parse_probe_output(summary("  Stream #0:0: Video: h264, 16384x8192 [SAR 2:1 DAR 4:1], 25 fps")));
  EXPECT_TRUE(parse_probe_output(summary("  Stream #0:0: Video: h264, 16384x16384 [SAR 1:1 DAR 1:1], 25 fps")))
      << "the limit holds only after a correction";
}

TEST(ParseProbeOutput, RotationSwapsNearOddMultiplesOfNinety) {
  struct Case {
    std::string rotation;
    bool swapped;
  } cases[] = {{"270", true}, {"-90", true}, {"90.4", true}, {"449.6", true}, {"180", false}, {"89.4", false}};
  for (const auto& c : cases) {
    auto probe = parse_probe_output(summary("  Stream #0:0: Video: h264, 640x480, 25 fps",
                                            "    Side data:\n      displaymatrix: rotation of " + c.rotation +
                                                " degrees\n"));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->width, c.swapped ? 480u : 640u) << c.rotation;
  }
}

TEST(ParseProbeOutput, RotationOfTheNextStreamIsNotApplied) {
  auto probe = parse_probe_output(summary("  Stream #0:0: Video: h264, 640x480, 25 fps",
                                          "      displaymatrix: rotation of abc degrees\n"
                                          "  Stream #0:1: Video: png, 64x64\n"
                                          "      displaymatrix: rotation of 90.00 degrees\n"));
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->width, 640u);
}

TEST(ParseProbeOutput, FrameRate) {
  struct Case {
    std::string line;
    double rate;
  } cases[] = {
      {"  Stream #0:0: Video: h264, 640x480, 25 fps, 25 tbr", 25},
      {"  Stream #0:0: Video: h264, 640x480, 25 fps,", 25},
      {"  Stream #0:0: Video: h264, 640x480, 30 tbr", 60},  // tbr never counts
      {"fps Video: h264, 640x480", 60},                      // no number before it
      {"  Stream #0:0: Video: h264, 640x480, x fps", 60},    // unparsable: 60
  };
  for (const auto& c : cases) {
    auto probe = parse_probe_output(summary(c.line));
    ASSERT_TRUE(probe) << c.line;
    EXPECT_DOUBLE_EQ(probe->frame_rate, c.rate) << c.line;
  }
}

TEST(ParseProbeOutput, SizeTokens) {
  auto probe = parse_probe_output(summary("  Stream #0:0: Video: h264 (avc1 / 0x31637661), 0x0, yuv420p, 320x240"));
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->width, 320u);
  EXPECT_EQ(probe->height, 240u);
  EXPECT_FALSE(parse_probe_output(summary("  Stream #0:0: Video: h264 (avc1 / 0x31637661), 0x0")));
}

TEST(ParseProbeOutput, DurationStartAndAudio) {
  auto probe = parse_probe_output(summary("  Stream #0:0: Video: h264, 64x48", "",
                                          "  Duration: N/A, start: 1.500000, bitrate: N/A"));
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->duration, 0.0);
  EXPECT_DOUBLE_EQ(probe->start_time, 1.5);
  EXPECT_FALSE(probe->has_audio);

  // Only input 0, and only the first ": " of the line.
  probe = parse_probe_output(summary("  Stream #0:0: Video: h264, 64x48",
                                     "  Stream #1:0: Audio: aac\n  Stream #0:1(eng): Data: Audio: none\n"));
  ASSERT_TRUE(probe);
  EXPECT_FALSE(probe->has_audio);
}

// The probe run decodes the first frame through showinfo: the picture's time
// 0 is that frame, and its length is counted from there.
TEST(ParseProbeOutput, ThePictureStartsWithItsFirstFrame) {
  const std::string showinfo =
      "Output #0, null, to 'pipe:':\n"
      "  Stream #0:0: Video: wrapped_avframe, yuv420p, 64x48, q=2-31, 200 kb/s, 30 fps, 30 tbn\n"
      "  Stream #0:1: Audio: pcm_s16le, 48000 Hz, stereo, s16, 1536 kb/s\n"
      "[Parsed_showinfo_0 @ 0x5581] config in time_base: 1/1000, frame_rate: 30/1\n"
      "[Parsed_showinfo_0 @ 0x5581] n:   0 pts:    521 pts_time:0.521   duration:33 fmt:yuv420p\n";
  struct Case {
    const char* duration_line;
    std::string after;
    double start, duration;
  } cases[] = {
      // Sound from 0, the picture from 0.521 s to the end.
      {"  Duration: 00:00:06.52, start: 0.000000, bitrate: 1 kb/s", showinfo, 0.521, 5.999},
      // WebM: the sound from -7 ms, the picture from 7 ms.
      {"  Duration: 00:00:06.01, start: -0.007000, bitrate: 1 kb/s",
       "[Parsed_showinfo_0 @ 0x1] config in time_base: 1/1000, frame_rate: 30/1\n"
       "[Parsed_showinfo_0 @ 0x1] n:   0 pts:      7 pts_time:0.007\n",
       0.007, 5.996},
      // No frame decoded: where the file starts, and its whole length.
      {"  Duration: 00:00:06.52, start: 0.250000, bitrate: 1 kb/s", "", 0.25, 6.52},
      {"  Duration: N/A, start: 0.000000, bitrate: N/A", showinfo, 0.521, 0.0},
  };
  for (const Case& c : cases) {
    auto probe = parse_probe_output(summary("  Stream #0:0: Video: h264, 64x48, 30 fps", c.after, c.duration_line));
    ASSERT_TRUE(probe) << c.duration_line;
    EXPECT_DOUBLE_EQ(probe->start_time, c.start) << c.duration_line;
    EXPECT_NEAR(probe->duration, c.duration, 1e-9) << c.duration_line;
    EXPECT_FALSE(probe->has_audio) << "the probe run's own output streams are not the file's";
  }
  auto cover = parse_probe_output(summary("  Stream #0:1: Video: mjpeg (Baseline), yuvj420p, 500x500, 90k tbn (attached pic)"));
  ASSERT_TRUE(cover);
  EXPECT_TRUE(cover->attached_picture);
}

TEST(ParseProbeOutput, NoVideoLineFails) {
  EXPECT_FALSE(parse_probe_output("  Duration: 00:00:01.00, start: 0.000000\n  Stream #0:0: Audio: aac\n"));
  EXPECT_FALSE(parse_probe_output(""));
}

TEST(FrameDuration, FallsBackToSixtyPerSecond) {
  VideoProbe p;
  p.frame_rate = 25;
  EXPECT_DOUBLE_EQ(frame_duration(p), 0.04);
  for (double bad : {0.0, -5.0, double(INFINITY), double(NAN)}) {
    p.frame_rate = bad;
    EXPECT_DOUBLE_EQ(frame_duration(p), 1.0 / 60.0) << bad;
  }
}

class ProbeVideo : public ::testing::Test {
 protected:
  test::TempTree tree;
  std::optional<VideoProbe> probe(const std::filesystem::path& p) { return probe_video(video::ffmpeg_path(), p); }
};

TEST_F(ProbeVideo, ReadsRealMovies) {
  const auto plain = tree / "plain.mp4";
  ASSERT_TRUE(test::make_movie(plain, "testsrc=s=64x48:r=25:d=2", "-c:v libx264 -pix_fmt yuv420p"));
  auto p = probe(plain);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 64u);
  EXPECT_EQ(p->height, 48u);
  EXPECT_DOUBLE_EQ(p->frame_rate, 25);
  EXPECT_NEAR(p->duration, 2.0, 0.05);
  EXPECT_FALSE(p->has_audio);
  EXPECT_FALSE(p->needs_scale);

  const auto with_audio = tree / "audio.mp4";
  ASSERT_TRUE(test::make_media(with_audio, "-f lavfi -i testsrc=s=64x48:r=10:d=1 -f lavfi -i sine=d=1 "
                                           "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest"));
  p = probe(with_audio);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->has_audio);

  const auto odd = tree / "odd.mkv";
  ASSERT_TRUE(test::make_movie(odd, "testsrc=s=33x17:r=10:d=1", "-c:v ffv1"));
  p = probe(odd);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 33u);
  EXPECT_EQ(p->height, 17u);
}

TEST_F(ProbeVideo, AppliesRotationAndPixelAspect) {
  const auto plain = tree / "plain.mp4";
  ASSERT_TRUE(test::make_movie(plain, "testsrc=s=64x48:r=10:d=1", "-c:v libx264 -pix_fmt yuv420p"));
  const auto rotated = tree / "rotated.mp4";
  ASSERT_TRUE(test::make_media(rotated, "-i " + test::shell_quote(plain.string()) +
                                            " -c copy -metadata:s:v:0 rotate=90"));
  auto p = probe(rotated);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 48u);
  EXPECT_EQ(p->height, 64u);

  const auto anamorphic = tree / "sar.mp4";
  ASSERT_TRUE(test::make_movie(anamorphic, "testsrc=s=64x48:r=10:d=1,setsar=4/3", "-c:v libx264 -pix_fmt yuv420p"));
  p = probe(anamorphic);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 85u);  // (64 * 4 + 1) / 3
  EXPECT_EQ(p->height, 48u);
  EXPECT_TRUE(p->needs_scale);
}

TEST_F(ProbeVideo, FailsWithoutAVideoStream) {
  const auto sound = tree / "sound.m4a";
  ASSERT_TRUE(test::make_media(sound, "-f lavfi -i sine=d=1 -c:a aac"));
  EXPECT_FALSE(probe(sound));
  EXPECT_FALSE(probe(tree / "missing.mp4"));
  EXPECT_FALSE(probe_video(tree / "no-ffmpeg", tree / "missing.mp4"));
}

// Muxers start a WebM or Matroska picture a little after its sound; the
// probe starts it at its first frame, as the frame streams read it.
TEST_F(ProbeVideo, StartsThePictureAtItsFirstFrame) {
  const auto webm = tree / "clip.webm";
  ASSERT_TRUE(test::make_media(webm, "-f lavfi -i testsrc=s=64x48:r=30:d=2 -f lavfi -i sine=d=2 -c:v libvpx-vp9 "
                                     "-deadline realtime -c:a libopus"));
  auto p = probe(webm);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->start_time, 0.007, 0.0015);
  EXPECT_NEAR(p->duration, 2.0, 0.01);
  EXPECT_TRUE(p->has_audio);
}

TEST_F(ProbeVideo, ReadsTheStartOffset) {
  const auto ts = tree / "offset.ts";
  ASSERT_TRUE(test::make_movie(ts, "testsrc=s=64x48:r=10:d=1", "-c:v libx264 -pix_fmt yuv420p -f mpegts"));
  auto p = probe(ts);
  ASSERT_TRUE(p);
  EXPECT_GT(p->start_time, 0.5);
}

}  // namespace
}  // namespace marvokel::decoder
