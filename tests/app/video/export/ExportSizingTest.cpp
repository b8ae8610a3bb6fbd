#include "app/video/export/ExportSizing.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vector>

namespace marvokel::video_export {
namespace {

TEST(ExportSizing, OutputSizeByResolutionAndLimits) {
  struct Case {
    std::uint32_t wc, hc;
    const char* resolution;
    std::uint32_t w, h;
  };
  const Case cases[] = {
      // The preset's height, up or down; the width keeps the canvas's shape.
      {1920, 1080, "4k", 3840, 2160},      {1280, 720, "4k", 3840, 2160},
      {1280, 720, "1080p", 1920, 1080},     {3840, 2160, "4k", 3840, 2160},
      {3840, 2160, "1080p", 1920, 1080},   {1920, 1080, "original", 1920, 1080},
      {1920, 1080, "720p", 1280, 720},     {1920, 1080, "480p", 854, 480},
      {1920, 1080, "bogus", 1920, 1080},   {1000, 3000, "4k", 720, 2160},
      {4000, 1000, "original", 4000, 1000},      {7680, 4320, "original", 3964, 2230},
      {7680, 4320, "4k", 3840, 2160},
      {3840, 2304, "original", 3840, 2304},  // exactly at the pixel limit: kept
      {1, 1, "original", 2, 2},            {0, 0, "original", 2, 2},
      {1001, 501, "original", 1002, 502},
  };
  for (const auto& c : cases) {
    const auto size = output_size(c.wc, c.hc, c.resolution);
    EXPECT_EQ(size.width, c.w) << c.wc << "x" << c.hc << " " << c.resolution;
    EXPECT_EQ(size.height, c.h) << c.wc << "x" << c.hc << " " << c.resolution;
  }
  EXPECT_DOUBLE_EQ(output_size(3840, 4320, "4k").render_scale, 0.5);
  EXPECT_DOUBLE_EQ(output_size(1920, 1080, "4k").render_scale, 2.0);
  EXPECT_DOUBLE_EQ(output_size(1, 1, "original").render_scale, 2.0);
}

TEST(ExportSizing, FrameRateText) {
  const std::vector<std::pair<const char*, std::uint32_t>> cases = {
      {"30", 30}, {"", 60}, {"abc", 60}, {"-5", 60}, {"0", 1}, {"+24", 24},
      {" 30", 60}, {"30 ", 60}, {"++3", 60}, {"+", 60}, {"4294967296", 60}, {"29.97", 60}};
  for (const auto& [text, rate] : cases) EXPECT_EQ(parse_frame_rate(text), rate) << '"' << text << '"';
}

TEST(ExportSizing, FrameCountCoversTheDuration) {
  EXPECT_EQ(frame_count(10, 30), 300u);
  EXPECT_EQ(frame_count(10.01, 30), 301u);
  EXPECT_EQ(frame_count(0.001, 30), 1u);
  EXPECT_EQ(frame_count(10 + 1.0 / 30, 30), 301u);  // a first-frame still adds one frame
  EXPECT_EQ(frame_count(0, 30), 1u);
}

TEST(ExportSizing, BitrateByPresetWithinItsBounds) {
  EXPECT_EQ(video_bitrate("studio", 1920, 1080, 30, false), 12000000u);
  EXPECT_EQ(video_bitrate("studio", 1920, 1080, 30, true), 12000000u);
  EXPECT_EQ(video_bitrate("studio", 3840, 2160, 60, false), 82114560u);
  EXPECT_EQ(video_bitrate("unknown", 3840, 2160, 60, false), 82114560u);
  EXPECT_EQ(video_bitrate("web-low", 1280, 720, 30, false), 600000u);
  EXPECT_EQ(video_bitrate("web", 1280, 720, 30, false), 1500000u);
  EXPECT_EQ(video_bitrate("social", 1280, 720, 30, false), 8000000u);
  EXPECT_EQ(video_bitrate("studio", 4096, 4096, 240, true), 100000000u);  // upper bound
}

TEST(ExportSizing, GifDelaysAddUpWithoutDrift) {
  std::vector<std::uint32_t> delays;
  for (std::uint64_t i = 0; i < 6; ++i) delays.push_back(gif_frame_delay(i, 30));
  EXPECT_EQ(delays, (std::vector<std::uint32_t>{3, 4, 3, 3, 4, 3}));
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < 3000; ++i) total += gif_frame_delay(i, 30);
  EXPECT_EQ(total, 10000u);  // 3000 frames at 30 fps: exactly 100 s
  EXPECT_EQ(gif_frame_delay(0, 1), 100u);
  // The last frame ends the GIF with the edit: 10.01 s at 30 fps takes 301
  // frames, the last one starting at 10.00 s.
  EXPECT_EQ(gif_delay_to_end(300, 30, 10.01), 1u);
  EXPECT_EQ(gif_delay_to_end(299, 30, 10.0), gif_frame_delay(299, 30));
  EXPECT_EQ(gif_delay_to_end(0, 30, 0.001), 1u);  // never less than a hundredth
}

TEST(ExportSizing, DirectGifSize) {
  auto s = direct_gif_size(1920, 1080, 1280);
  EXPECT_EQ(s.width, 1280u);
  EXPECT_EQ(s.height, 720u);
  s = direct_gif_size(640, 480, 1280);  // never wider than the canvas
  EXPECT_EQ(s.width, 640u);
  EXPECT_EQ(s.height, 480u);
  EXPECT_EQ(direct_gif_size(5000, 1, 854).height, 1u);
}

TEST(ExportSizing, TheFileSizeOfEachWayOfWriting) {
  const auto size = [](std::uint32_t w, std::uint32_t h, const char* resolution, ExportedKind kind, std::uint32_t g) {
    const OutputSize s = exported_file_size(w, h, resolution, kind, g);
    return std::pair(s.width, s.height);
  };
  // 4K of a smaller recording is scaled up, its width made even.
  EXPECT_EQ(size(1917, 1079, "4k", ExportedKind::mp4, 1280), std::pair(3838u, 2160u));
  // An odd recording is made even.
  EXPECT_EQ(size(1917, 1079, "original", ExportedKind::mp4, 1280), std::pair(1918u, 1080u));
  EXPECT_EQ(size(2020, 1180, "1080p", ExportedKind::mp4, 1280), std::pair(1850u, 1080u));
  // FFmpeg scales the 1234x720 intermediate to 1280 wide: 746.8 rounds to 747.
  EXPECT_EQ(size(2020, 1180, "720p", ExportedKind::gif_through_ffmpeg, 1280), std::pair(1280u, 747u));
  EXPECT_EQ(size(640, 480, "720p", ExportedKind::gif_through_ffmpeg, 1280), std::pair(1280u, 960u));  // scaled up
  EXPECT_EQ(size(2020, 1180, "720p", ExportedKind::gif_direct, 1280), std::pair(1280u, 748u));
  EXPECT_EQ(size(640, 480, "720p", ExportedKind::gif_direct, 1280), std::pair(640u, 480u));
}

}  // namespace
}  // namespace marvokel::video_export
