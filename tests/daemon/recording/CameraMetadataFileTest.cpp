#include "daemon/recording/CameraMetadataFile.h"

#include <gtest/gtest.h>

#include "common/files/FileIo.h"
#include "common/json/Json.h"
#include "support/TempTree.h"

namespace marvokel::daemon {
namespace {

using namespace std::chrono;

CameraMetadata sample() {
  CameraMetadata m;
  m.videoFile = "camera.mov";
  m.deviceId = "/dev/v4l/by-id/usb-cam";
  m.deviceName = "HD Webcam";
  m.width = 1278;
  m.height = 718;
  m.durationSeconds = 12.3456;
  // 2025-03-14T09:26:53.589Z
  m.startTime = system_clock::time_point(seconds(1741944413) + milliseconds(589));
  m.frameRate = 30;
  m.syncOffsetMs = 200.04;
  m.synced = true;
  return m;
}

TEST(CameraMetadataFileTest, ExactLayoutWithVisibleRanges) {
  CameraMetadata m = sample();
  m.visibleRanges = {{0, 4.5}, {7.25, 12.3456}};
  EXPECT_EQ(cameraMetadataText(m),
            "{\n"
            "  \"videoFile\": \"camera.mov\",\n"
            "  \"meta\": {\n"
            "    \"deviceId\": \"/dev/v4l/by-id/usb-cam\",\n"
            "    \"deviceName\": \"HD Webcam\",\n"
            "    \"width\": 1278,\n"
            "    \"height\": 718,\n"
            "    \"duration\": 12.346,\n"
            "    \"startTime\": \"2025-03-14T09:26:53.589Z\",\n"
            "    \"frameRate\": 30,\n"
            "    \"syncOffsetMs\": 200.0,\n"
            "    \"synced\": true,\n"
            "  \"visibleRanges\": [{\"start\": 0.000, \"end\": 4.500}, {\"start\": 7.250, \"end\": 12.346}]\n"
            "  }\n"
            "}");
}

TEST(CameraMetadataFileTest, WithoutRangesTheSyncedLineClosesMeta) {
  CameraMetadata m = sample();
  m.durationSeconds = 0;
  m.syncOffsetMs = 0;
  m.synced = false;
  m.deviceId.clear();
  const std::string text = cameraMetadataText(m);
  EXPECT_NE(text.find("    \"deviceId\": \"\",\n"), std::string::npos);
  EXPECT_NE(text.find("    \"duration\": 0.000,\n"), std::string::npos);
  EXPECT_NE(text.find("    \"syncOffsetMs\": 0.0,\n    \"synced\": false\n  }\n}"), std::string::npos) << text;
  EXPECT_EQ(text.find("visibleRanges"), std::string::npos);
  EXPECT_NE(text.back(), '\n');
}

TEST(CameraMetadataFileTest, StringsAreEscapedAndTheFileParses) {
  CameraMetadata m = sample();
  m.deviceName = "Cam \"Pro\" \\ back\tside\x01";
  m.visibleRanges = {{1, 2}};
  test::TempTree tree;
  const auto path = (tree / "camera.json").string();
  ASSERT_TRUE(writeCameraMetadata(path, m));
  const auto text = files::read_file(path);
  ASSERT_TRUE(text);
  const auto parsed = json::Json::parse(*text);
  EXPECT_EQ(parsed["meta"]["deviceName"], m.deviceName);
  EXPECT_EQ(parsed["videoFile"], "camera.mov");
  EXPECT_EQ(parsed["meta"]["visibleRanges"][0]["end"], 2.0);
  EXPECT_EQ(parsed["meta"]["synced"], true);
  // Only the file itself is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.root()), {}), 1);
}

TEST(CameraMetadataFileTest, ReplacesAnOlderFile) {
  test::TempTree tree;
  const auto path = (tree / "camera.json").string();
  ASSERT_TRUE(files::write_new_file(path, "old content that is longer than nothing"));
  ASSERT_TRUE(writeCameraMetadata(path, sample()));
  EXPECT_EQ(*files::read_file(path), cameraMetadataText(sample()));
}

TEST(CameraMetadataFileTest, FailsIntoAMissingFolder) {
  test::TempTree tree;
  EXPECT_FALSE(writeCameraMetadata((tree / "missing" / "camera.json").string(), sample()));
}

}  // namespace
}  // namespace marvokel::daemon
