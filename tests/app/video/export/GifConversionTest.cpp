#include "app/video/export/GifConversion.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "common/files/FileIo.h"
#include "support/TempTree.h"
#include "app/video/export/EncodeLoop.h"

namespace marvokel::video_export {
namespace {

using namespace test_support;

struct GifFixture {
  test::TempTree tree;
  EncoderTools tools;
  GifFixture() {
    std::filesystem::create_directory(tree / "staging");
    tools.ffmpeg = "/usr/bin/ffmpeg";
    tools.staging_dir = tree / "staging";
  }
  std::filesystem::path script(const std::string& name, const std::string& body) {
    const auto path = tree / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }
  // The full-size MP4 of `frames` synthetic 64 x 48 frames at 15 fps.
  Mp4Encode encode(std::uint64_t frames) {
    return [this, frames](const std::filesystem::path& intermediate, const ProgressCallback& progress) {
      EncodePlan plan{64, 48, 15, frames, 0, 600000, {}};
      return encode_frames(plan, tools, intermediate, [](double t) -> std::expected<QImage, std::string> {
        return solid_frame(64, 48, static_cast<int>(t * 15));
      }, progress, {});
    };
  }
};

TEST(GifConversion, IntermediateBesideTheOutput) {
  EXPECT_EQ(intermediate_path("/v/clip.gif"), std::filesystem::path("/v/clip.gif-temp.mp4"));
  EXPECT_EQ(intermediate_path("/tmp/clip"), std::filesystem::path("/tmp/clip.gif-temp.mp4"));
}

TEST(GifConversion, ArgumentsCarryTheFilterTemplate) {
  EXPECT_EQ(palette_path("/v/clip.gif"), std::filesystem::path("/v/clip.gif-palette.png"));
  // The palette of every frame first, then the frames mapped to it: the one
  // filter template in two passes.
  const std::vector<std::string> palette = {
      "-hide_banner", "-loglevel", "error", "-nostats", "-progress", "pipe:1", "-y", "-i", "/t/a.gif-temp.mp4",
      "-vf", "fps=30,scale=1280:-1:flags=lanczos,palettegen=max_colors=256:stats_mode=diff", "-frames:v", "1",
      "/t/a.gif-palette.png"};
  EXPECT_EQ(gif_palette_arguments("/t/a.gif-temp.mp4", "/t/a.gif-palette.png", 30, 1280), palette);
  const std::vector<std::string> gif = {
      "-hide_banner", "-loglevel", "error", "-nostats", "-progress", "pipe:1", "-y", "-i", "/t/a.gif-temp.mp4",
      "-i", "/t/a.gif-palette.png", "-filter_complex",
      "[0:v]fps=30,scale=1280:-1:flags=lanczos[s];[s][1:v]paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle[out]",
      "-map", "[out]", "-loop", "0", "-final_delay", "3", "/t/a.gif"};
  EXPECT_EQ(gif_conversion_arguments("/t/a.gif-temp.mp4", "/t/a.gif-palette.png", "/t/a.gif", 30, 1280, 3), gif);
}

TEST(GifConversion, TheLastFrameEndsTheGifWithTheEdit) {
  // The muxer stamps frame i at round(i * 100 / F) hundredths.
  struct Case {
    std::uint64_t frames;
    std::uint32_t rate;
    double duration;
    std::uint32_t delay;
  };
  const Case cases[] = {
      {180, 30, 6.0, 3},     // the last frame at 597: 600 - 597
      {181, 30, 6.01, 1},    // 181 frames end past 6.01 s: stamped 600, ends at 601
      {96, 24, 4.0, 4},      // 95 * 100 / 24 = 395.83 -> 396
      {1, 30, 0.001, 1},     // never shorter than a hundredth
      {50, 10, 5.0, 10},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gif_final_delay(c.frames, c.rate, c.duration), c.delay) << c.frames << " at " << c.rate;
}

TEST(GifConversion, RealFfmpegMakesALoopingGifOfTheChosenWidth) {
  GifFixture f;
  const auto out = f.tree / "clip.gif";
  std::vector<float> progress;
  GifConversionPlan plan{"/usr/bin/ffmpeg", 15, 32, 2.0};
  auto result = export_gif_with_ffmpeg(plan, f.encode(30), out, [&](float p) { progress.push_back(p); }, {});
  ASSERT_TRUE(result) << result.error();
  auto bytes = files::read_file(out);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->substr(0, 6), "GIF89a");
  EXPECT_NE(bytes->find("NETSCAPE2.0"), std::string::npos);  // loops
  EXPECT_EQ(probe(out, "-show_entries stream=width,height"), "32,24\n");
  EXPECT_FALSE(std::filesystem::exists(intermediate_path(out)));
  EXPECT_FALSE(std::filesystem::exists(palette_path(out)));
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](float p) { return p > 0.69f && p <= 0.7f; }));
}

TEST(GifConversion, TwoPassesWriteTheGifOfTheOnePassFilter) {
  // The GIF of one pass with split (which holds every frame until the
  // palette is known), byte for byte.
  GifFixture f;
  const auto movie = f.tree / "movie.mp4";
  ASSERT_TRUE(f.encode(30)(movie, {}));
  const auto reference = f.tree / "reference.gif";
  const std::string one_pass =
      "[0:v]fps=15,scale=32:-1:flags=lanczos,split[s0][s1];[s0]palettegen=max_colors=256:stats_mode=diff[p];"
      "[s1][p]paletteuse=dither=bayer:bayer_scale=5:diff_mode=rectangle[out]";
  ASSERT_EQ(std::system(fmt::format("ffmpeg -loglevel error -y -i '{}' -filter_complex '{}' -map '[out]' -loop 0 "
                                    "-final_delay {} '{}'",
                                    movie.string(), one_pass, gif_final_delay(30, 15, 2.0), reference.string())
                            .c_str()),
            0);
  const auto out = f.tree / "clip.gif";
  const Mp4Encode copy = [&](const std::filesystem::path& intermediate,
                             const ProgressCallback&) -> std::expected<void, std::string> {
    std::filesystem::copy_file(movie, intermediate);
    return {};
  };
  ASSERT_TRUE(export_gif_with_ffmpeg({"/usr/bin/ffmpeg", 15, 32, 2.0, 30}, copy, out, {}, {}));
  const auto ours = files::read_file(out), theirs = files::read_file(reference);
  ASSERT_TRUE(ours && theirs);
  EXPECT_TRUE(*ours == *theirs) << ours->size() << " bytes against " << theirs->size();
}

TEST(GifConversion, CancelWhileConvertingLeavesNeitherFile) {
  GifFixture f;
  const auto out = f.tree / "clip.gif";
  const auto started = f.tree / "started";
  const auto fake = f.script("convert", "touch '" + out.string() + "' '" + started.string() + "'; exec sleep 600");
  GifConversionPlan plan{fake, 15, 32, 1.0};
  auto result = export_gif_with_ffmpeg(plan, f.encode(5), out, {}, [&] { return std::filesystem::exists(started); });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "could not run FFmpeg: the export was cancelled");
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(std::filesystem::exists(intermediate_path(out)));
  EXPECT_FALSE(std::filesystem::exists(palette_path(out)));
  EXPECT_TRUE(child_pids().empty());
}

TEST(GifConversion, FailuresRemoveBothFiles) {
  GifFixture f;
  const auto out = f.tree / "clip.gif";
  const std::string touch = "touch '" + out.string() + "'; ";
  struct Case {
    std::string name;
    std::string script;
    Mp4Encode encode;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"stderr", touch + "printf '  palette trouble \\n' >&2; exit 1", f.encode(3), "palette trouble"},
      {"silent", touch + "exit 1", f.encode(3), "the GIF could not be written"},
      // The palette pass succeeds (its palette is the last argument); the GIF pass fails.
      {"second pass",
       "case \"$*\" in *palettegen*) for last; do :; done; touch \"$last\"; exit 0;; esac; " + touch +
           "echo 'no palette use' >&2; exit 1",
       f.encode(3), "no palette use"},
      {"encode",  "exit 0",
       [](const std::filesystem::path& intermediate, const ProgressCallback&) -> std::expected<void, std::string> {
         std::ofstream(intermediate) << "partial";
         return std::unexpected(std::string("the encoder stopped"));
       },
       "the encoder stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GifConversionPlan plan{f.script("convert-" + c.name, c.script), 15, 32, 1.0};
    auto result = export_gif_with_ffmpeg(plan, c.encode, out, {}, {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(intermediate_path(out)));
    EXPECT_FALSE(std::filesystem::exists(palette_path(out)));
  }
}

TEST(GifConversion, ProgressFollowsTheWrittenSeconds) {
  GifFixture f;
  const auto out = f.tree / "clip.gif";
  // Each pass reports half, then all, of a 2 s output.
  const auto fake = f.script("convert", "printf 'out_time_us=1000000\\nprogress=continue\\nout_time_ms=2000000\\n'; touch '" +
                                            out.string() + "'");
  std::vector<float> progress;
  GifConversionPlan plan{fake, 15, 32, 2.0};
  ASSERT_TRUE(export_gif_with_ffmpeg(plan, f.encode(3), out, [&](float p) { progress.push_back(p); }, {}));
  ASSERT_GE(progress.size(), 5u);
  const std::vector<float> last(progress.end() - 5, progress.end());
  EXPECT_THAT(last, testing::Pointwise(testing::FloatEq(), std::vector<float>{0.775f, 0.85f, 0.925f, 1.0f, 1.0f}));
}

}  // namespace
}  // namespace marvokel::video_export
