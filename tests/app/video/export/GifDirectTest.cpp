#include "app/video/export/GifDirect.h"

#include <gif_lib.h>

#include <gmock/gmock.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "support/TempTree.h"
#include "common/files/FileIo.h"
#include "app/video/export/PaletteQuantiser.h"

namespace marvokel::video_export {
namespace {

using namespace test_support;

struct GifFrame {
  int delay = -1;
  std::vector<std::array<std::uint8_t, 3>> pixels;
};

struct GifFile {
  std::string version;
  int width = 0, height = 0;
  bool loops_forever = false;
  std::vector<GifFrame> frames;
};

// Reads a GIF back with giflib, the outside reference here.
GifFile read_gif(const std::filesystem::path& path) {
  GifFile out;
  auto bytes = files::read_file(path);
  EXPECT_TRUE(bytes);
  if (!bytes) return out;
  out.version = bytes->substr(0, 6);
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_NE(gif, nullptr);
  if (!gif) return out;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GifFrame frame;
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == GRAPHICS_EXT_FUNC_CODE) {
        GraphicsControlBlock gcb;
        DGifExtensionToGCB(block.ByteCount, block.Bytes, &gcb);
        frame.delay = gcb.DelayTime;
      }
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::string(reinterpret_cast<char*>(block.Bytes), 11) == "NETSCAPE2.0" && e + 1 < image.ExtensionBlockCount) {
        const ExtensionBlock& sub = image.ExtensionBlocks[e + 1];
        out.loops_forever = sub.ByteCount == 3 && sub.Bytes[0] == 1 && sub.Bytes[1] == 0 && sub.Bytes[2] == 0;
      }
    }
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    for (int p = 0; p < image.ImageDesc.Width * image.ImageDesc.Height; ++p) {
      const GifColorType c = map->Colors[image.RasterBits[p]];
      frame.pixels.push_back({c.Red, c.Green, c.Blue});
    }
    out.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  return out;
}

TEST(GifDirect, WritesALoopingGif89aWithRoundedDelays) {
  test::TempTree tree;
  const auto out = tree / "clip.gif";
  std::vector<float> progress;
  auto result = write_gif_directly({40, 30, 30, 6}, out, solid_frames(40, 30, 30),
                                   [&](float p) { progress.push_back(p); }, {});
  ASSERT_TRUE(result) << result.error();
  const auto gif = read_gif(out);
  EXPECT_EQ(gif.version, "GIF89a");
  EXPECT_EQ(gif.width, 40);
  EXPECT_EQ(gif.height, 30);
  EXPECT_TRUE(gif.loops_forever);
  ASSERT_EQ(gif.frames.size(), 6u);
  std::vector<int> delays;
  for (const auto& f : gif.frames) delays.push_back(f.delay);
  EXPECT_EQ(delays, (std::vector<int>{3, 4, 3, 3, 4, 3}));
  // A frame of few colours keeps them exactly.
  const QColor first = solid_frame(1, 1, 2).pixelColor(0, 0);
  EXPECT_EQ(gif.frames[2].pixels[0], (std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(first.red()),
                                                                  static_cast<std::uint8_t>(first.green()),
                                                                  static_cast<std::uint8_t>(first.blue())}));
  ASSERT_EQ(progress.size(), 7u);
  EXPECT_FLOAT_EQ(progress[5], 0.95f);
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  // Also what ffprobe makes of it.
  EXPECT_EQ(probe(out, "-show_entries stream=codec_name,width,height"), "gif,40,30\n");
}

TEST(GifDirect, FailuresRemoveTheOutput) {
  test::TempTree tree;
  struct Case {
    std::string name;
    FrameSource frames;
    CancelCheck cancel;
    std::string error;
  };
  int calls = 0;
  const std::vector<Case> cases = {
      {"cancelled", solid_frames(40, 30, 30), [&] { return ++calls > 3; }, "the export was cancelled"},
      {"compose", [](double) -> std::expected<QImage, std::string> {
         return std::unexpected(std::string("the frame could not be composed"));
       }, {}, "the frame could not be composed"},
      {"size", solid_frames(20, 30, 30), {}, "could not write a frame: frame is 2400 bytes, expected 4800"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = tree / "clip.gif";
    auto result = write_gif_directly({40, 30, 30, 10}, out, c.frames, {}, c.cancel);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  auto missing = write_gif_directly({40, 30, 30, 1}, tree / "nope" / "a.gif", solid_frames(40, 30, 30), {}, {});
  EXPECT_EQ(missing.error(), "could not create the file: No such file or directory");
  auto too_tall = write_gif_directly({40, 70000, 30, 1}, tree / "tall.gif", solid_frames(40, 70000, 30), {}, {});
  EXPECT_THAT(too_tall.error(), ::testing::StartsWith("could not write a frame: "));
  EXPECT_FALSE(std::filesystem::exists(tree / "tall.gif"));
}

TEST(PaletteQuantiser, ManyColoursStayClose) {
  // A 64 x 64 gradient over all three channels: 4096 colours.
  const int w = 64, h = 64;
  std::vector<std::uint8_t> rgba(w * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &rgba[(y * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 4);
      p[1] = static_cast<std::uint8_t>(y * 4);
      p[2] = static_cast<std::uint8_t>((x + y) * 2);
      p[3] = 255;
    }
  const auto image = quantise(rgba, w * h);
  EXPECT_LE(image.palette.size(), 256u);
  EXPECT_GT(image.palette.size(), 128u);
  ASSERT_EQ(image.indices.size(), static_cast<std::size_t>(w * h));
  double worst = 0;
  for (int i = 0; i < w * h; ++i) {
    const auto& c = image.palette.at(image.indices[i]);
    for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(double(c[ch]) - rgba[i * 4 + ch]));
  }
  EXPECT_LT(worst, 40);
}

TEST(PaletteQuantiser, FewColoursAreExact) {
  const std::vector<std::uint8_t> rgba = {10, 20, 30, 255, 40, 50, 60, 0, 10, 20, 30, 255};
  const auto image = quantise(rgba, 3);
  ASSERT_EQ(image.palette.size(), 2u);
  EXPECT_EQ(image.indices, (std::vector<std::uint8_t>{0, 1, 0}));
  EXPECT_EQ(image.palette[1], (std::array<std::uint8_t, 3>{40, 50, 60}));
}

}  // namespace
}  // namespace marvokel::video_export
