// The camera movie as players and editors read it: written by the libav
// writer, checked with ffprobe and ffmpeg.
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "common/files/FileIo.h"
#include "common/json/Json.h"
#include "daemon/recording/CameraRecorder.h"
#include "daemon/recording/media/MediaWriter.h"
#include "support/CommandOutput.h"
#include "support/SyntheticCamera.h"
#include "support/TempTree.h"

namespace marvokel::daemon {
namespace {

using json::Json;
using media::MediaTime;

// The real writers, keeping each video input so the test can wait until the
// encoder takes more (a real-time input refuses frames while it is busy).
class KeptInputWriters final : public media::WriterFactory {
 public:
  std::expected<media::MovieWriterHandle, std::string> movie(const media::MovieWriterSettings& settings) override {
    auto made = inner_->movie(settings);
    if (made) video = made->video;
    return made;
  }
  std::expected<media::AudioWriterHandle, std::string> audio(const media::AudioWriterSettings& settings) override {
    return inner_->audio(settings);
  }
  std::shared_ptr<media::VideoInput> video;

 private:
  std::shared_ptr<media::WriterFactory> inner_ = media::libavWriterFactory();
};

bool waitUntilReady(const media::VideoInput& input) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!input.isReadyForMoreMediaData()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Red on the left half, blue on the right.
CameraFrame twoColourFrame(int width, int height, MediaTime pts) {
  auto image = std::make_shared<media::PixelBuffer>(media::PixelBuffer::black(width, height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image->row(y) + x * 4;
      const bool left = x < width / 2;
      p[0] = left ? 0 : 255;
      p[1] = 0;
      p[2] = left ? 255 : 0;
      p[3] = 255;
    }
  }
  return {image, pts};
}

TEST(CameraMovieTest, MirroredH264MovieWithUnmirroredPixels) {
  test::TempTree tree;
  auto cameras = std::make_shared<SyntheticCameraSystem>();
  cameras->setBehaviour({.formatSize = CameraSize{320, 240}});
  auto writers = std::make_shared<KeptInputWriters>();
  CameraRecorder recorder(cameras, writers);
  const std::string path = (tree / "camera.mov").string();
  recorder.configure(std::nullopt, std::nullopt, 30, path);
  const auto failure = recorder.start();
  ASSERT_FALSE(failure) << failure->description();
  recorder.syncWithVideoStart();
  const auto feed = cameras->lastFeed();
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(waitUntilReady(*writers->video));
    ASSERT_TRUE(feed->deliver(twoColourFrame(320, 240, MediaTime::make(300 + i, 30))));
  }
  const auto files = recorder.stop();
  ASSERT_TRUE(files && files->videoPath && files->metadataPath);

  const auto probed = test::command_output("ffprobe -v error -count_frames -show_streams -of json '" + path + "'");
  ASSERT_EQ(probed.status, 0) << probed.out;
  const Json stream = Json::parse(probed.out)["streams"][0];
  EXPECT_EQ(stream["codec_name"], "h264");
  EXPECT_EQ(stream["profile"], "High");
  EXPECT_EQ(stream["width"], 320);
  EXPECT_EQ(stream["height"], 240);
  EXPECT_EQ(stream["nb_read_frames"], "15");
  const std::string sideData = stream.value("side_data_list", Json::array()).dump();
  EXPECT_NE(sideData.find("Display Matrix"), std::string::npos) << stream.dump();
  EXPECT_NE(sideData.find("-65536"), std::string::npos) << "x scaled by -1: " << sideData;

  // The stored pixels keep the camera's orientation: red stays on the left.
  const auto pixels = test::command_output("ffmpeg -v error -noautorotate -i '" + path +
                                           "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(pixels.out.size(), 320u * 240u * 3u);
  const auto at = [&](int x, int y) { return reinterpret_cast<const std::uint8_t*>(pixels.out.data()) + (y * 320 + x) * 3; };
  EXPECT_GT(at(20, 120)[0], 200);
  EXPECT_LT(at(20, 120)[2], 60);
  EXPECT_GT(at(300, 120)[2], 200);
  EXPECT_LT(at(300, 120)[0], 60);

  const auto text = files::read_file(*files->metadataPath);
  ASSERT_TRUE(text);
  const Json meta = Json::parse(*text)["meta"];
  EXPECT_EQ(meta["width"], 320);
  EXPECT_EQ(meta["height"], 240);
  EXPECT_NEAR(meta["duration"].get<double>(), 14.0 / 30, 0.0005);
}

}  // namespace
}  // namespace marvokel::daemon
