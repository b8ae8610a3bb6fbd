#include "app/video/export/EncodeLoop.h"

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>

#include <gmock/gmock.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "support/TempTree.h"

namespace marvokel::video_export {
namespace {

using namespace std::chrono_literals;
using namespace test_support;
using ::testing::StartsWith;

struct Fixture {
  test::TempTree tree;
  EncoderTools tools;
  Fixture() {
    std::filesystem::create_directory(tree / "staging");
    tools.ffmpeg = "/usr/bin/ffmpeg";
    tools.staging_dir = tree / "staging";
  }
  std::filesystem::path fake_ffmpeg(const std::string& body) {
    const auto path = tree / "fake-ffmpeg";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }
};

EncodePlan small_plan(std::uint32_t frames, bool audio) {
  EncodePlan plan;
  plan.width = 64;
  plan.height = 48;
  plan.frame_rate = 15;
  plan.frame_count = frames;
  plan.bitrate = 600000;
  if (audio) plan.sound = sound_of(tone(static_cast<double>(frames) / 15));
  return plan;
}

TEST(EncodeLoop, SyntheticFramesAndToneMakeAnH264AacMp4) {
  Fixture f;
  const auto out = f.tree / "out.mp4";
  std::vector<float> progress;
  std::vector<double> times;
  auto frames = [&](double t) -> std::expected<QImage, std::string> {
    times.push_back(t);
    return solid_frame(64, 48, static_cast<int>(times.size()));
  };
  auto plan = small_plan(30, true);
  plan.lead_in = 1.0 / 15;
  auto result = encode_frames(plan, f.tools, out, frames, [&](float p) { progress.push_back(p); }, {});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(probe(out, "-count_frames -show_entries stream=codec_name,codec_type,width,height,nb_read_frames"),
            "h264,video,64,48,30\naac,audio,97\n");  // 1024-sample AAC frames: 97 for 2.07 s
  EXPECT_NEAR(std::stod(probe(out, "-select_streams v -show_entries stream=duration")), 2.0, 0.01);
  // The audio starts after the lead-in silence.
  EXPECT_NEAR(std::stod(probe(out, "-select_streams a -show_entries stream=duration")), 2.0 + 1.0 / 15, 0.05);
  ASSERT_EQ(times.size(), 30u);
  EXPECT_DOUBLE_EQ(times[3], 3.0 / 15);
  ASSERT_EQ(progress.size(), 30u);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  EXPECT_TRUE(std::filesystem::is_empty(f.tree / "staging"));
  EXPECT_TRUE(child_pids().empty());
}

TEST(EncodeLoop, WithoutAMixTheFileHasNoAudio) {
  Fixture f;
  const auto out = f.tree / "out.mp4";
  auto plan = small_plan(5, false);
  plan.sound = sound_of({42});  // a single sample is no audio
  ASSERT_TRUE(encode_frames(plan, f.tools, out, solid_frames(64, 48, 15), {}, {}));
  EXPECT_EQ(probe(out, "-show_entries stream=codec_type"), "video\n");
}

TEST(EncodeLoop, HigherBitrateGivesABiggerFile) {
  Fixture f;
  auto plan = small_plan(30, false);
  plan.width = 160;
  plan.height = 120;
  auto noise = [](double t) -> std::expected<QImage, std::string> {
    return noise_frame(160, 120, static_cast<std::uint32_t>(t * 1000));
  };
  plan.bitrate = 200000;
  ASSERT_TRUE(encode_frames(plan, f.tools, f.tree / "low.mp4", noise, {}, {}));
  plan.bitrate = 4000000;
  ASSERT_TRUE(encode_frames(plan, f.tools, f.tree / "high.mp4", noise, {}, {}));
  const auto low = std::stoll(probe(f.tree / "low.mp4", "-select_streams v -show_entries stream=bit_rate"));
  const auto high = std::stoll(probe(f.tree / "high.mp4", "-select_streams v -show_entries stream=bit_rate"));
  EXPECT_GT(high, low * 3) << low << " " << high;
}

TEST(EncodeLoop, CancelMidwayStopsAndLeavesNoChild) {
  Fixture f;
  std::atomic<int> rendered = 0;
  auto frames = [&](double t) -> std::expected<QImage, std::string> {
    ++rendered;
    return solid_frame(64, 48, static_cast<int>(t * 15));
  };
  auto result = encode_frames(small_plan(100, true), f.tools, f.tree / "out.mp4", frames, {},
                              [&] { return rendered.load() >= 10; });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "the export was cancelled");
  EXPECT_EQ(rendered.load(), 10);
  EXPECT_TRUE(child_pids().empty());
  EXPECT_TRUE(std::filesystem::is_empty(f.tree / "staging"));
}

TEST(EncodeLoop, CancelBeforeTheFirstFrameSendsNone) {
  Fixture f;
  int rendered = 0;
  auto frames = [&](double) -> std::expected<QImage, std::string> {
    ++rendered;
    return solid_frame(64, 48, 0);
  };
  auto result = encode_frames(small_plan(10, true), f.tools, f.tree / "out.mp4", frames, {}, [] { return true; });
  EXPECT_EQ(result.error(), "the export was cancelled");
  EXPECT_EQ(rendered, 0);
  EXPECT_FALSE(std::filesystem::exists(f.tree / "out.mp4"));  // FFmpeg never started
  EXPECT_TRUE(child_pids().empty());
}

TEST(EncodeLoop, CancelDuringTheFinishWaitIsNoticedAtOnce) {
  Fixture f;
  // Takes every frame, then never exits.
  f.tools.ffmpeg = f.fake_ffmpeg("cat >/dev/null; exec sleep 600");
  std::atomic<bool> cancel = false;
  std::uint64_t count = 0;
  auto frames = [&](double) -> std::expected<QImage, std::string> {
    if (++count == 4) cancel = true;  // the last frame is on its way: the next check is in the finish wait
    return solid_frame(64, 48, 0);
  };
  auto plan = small_plan(4, false);
  const auto started = std::chrono::steady_clock::now();
  auto result = encode_frames(plan, f.tools, f.tree / "out.mp4", frames, {}, [&] { return cancel.load(); });
  EXPECT_EQ(result.error(), "the export was cancelled");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_TRUE(child_pids().empty());
}

TEST(EncodeLoop, FailuresAreErrors) {
  Fixture f;
  struct Case {
    std::string name;
    std::filesystem::path ffmpeg;
    std::filesystem::path output;
    FrameSource frames;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      {"ffmpeg missing", f.tree / "nothing", f.tree / "a.mp4", solid_frames(64, 48, 15),
       fmt::format("FFmpeg was not found at {}", (f.tree / "nothing").string())},
      {"bad output path", "/usr/bin/ffmpeg", f.tree / "no-such-folder/a.mp4", solid_frames(64, 48, 15), ""},
      {"wrong frame size", "/usr/bin/ffmpeg", f.tree / "b.mp4", solid_frames(32, 48, 15),
       "frame is 6144 bytes, expected 12288"},
      {"composition fails", "/usr/bin/ffmpeg", f.tree / "c.mp4",
       [](double) -> std::expected<QImage, std::string> {
         return std::unexpected(std::string("the frame could not be composed"));
       },
       "the frame could not be composed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EncoderTools tools = f.tools;
    tools.ffmpeg = c.ffmpeg;
    auto result = encode_frames(small_plan(20, false), tools, c.output, c.frames, {}, {});
    ASSERT_FALSE(result);
    EXPECT_THAT(result.error(), StartsWith(c.prefix));
    EXPECT_FALSE(result.error().empty());
    EXPECT_TRUE(child_pids().empty());
  }
}

TEST(EncodeLoop, FfmpegKilledMidwayIsAnError) {
  Fixture f;
  int count = 0;
  auto frames = [&](double) -> std::expected<QImage, std::string> {
    if (++count == 5) {
      // FFmpeg starts on the encoder thread once the first frame reaches it.
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (child_pids().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
      EXPECT_FALSE(child_pids().empty());
      for (pid_t pid : child_pids()) ::kill(pid, SIGKILL);
    }
    return noise_frame(64, 48, static_cast<std::uint32_t>(count));
  };
  auto result = encode_frames(small_plan(60, true), f.tools, f.tree / "out.mp4", frames, {}, {});
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error(), ::testing::AnyOf(StartsWith("FFmpeg input failed: "), StartsWith("FFmpeg exited with")));
  EXPECT_TRUE(child_pids().empty());
}

TEST(EncodeLoop, HundredNanosecondRounding) {
  EXPECT_EQ(to_hundred_nanoseconds(1.0 / 30), 333333);
  EXPECT_EQ(to_hundred_nanoseconds(0.00000005), 1);  // half away from zero
  EXPECT_EQ(to_hundred_nanoseconds(std::nan("")), 0);
  EXPECT_EQ(to_hundred_nanoseconds(1e300), INT64_MAX);
}

}  // namespace
}  // namespace marvokel::video_export
