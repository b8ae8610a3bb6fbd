// The typed requests' records: exact key order on writing, strict reading.
#include "app/daemon/DaemonRecords.h"
#include "common/json/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace marvokel::daemon {
namespace {

using json::Json;
using ::testing::HasSubstr;

std::string compact(const Json& value) { return value.dump(); }

TEST(DaemonRecordWriters, CaptureAreaKeysInOrderAndOptionalKeysOnlyWhenSet) {
  CaptureAreaRequest bare{{10, -20, 300, 200, 2.0, -1920, 0, std::nullopt}, "/tmp/c.png", true, {}, {}};
  EXPECT_EQ(compact(capture_area_json(bare)),
            R"({"x":10,"y":-20,"width":300,"height":200,"scaleFactor":2.0,"displayOriginX":-1920,)"
            R"("displayOriginY":0,"path":"/tmp/c.png","cached":true})");

  CaptureAreaRequest full = bare;
  full.rect.display_id = 4294967295u;
  full.window_id = 9007199254740993;
  full.excluded_window_ids = std::vector<std::int64_t>{3, -1};
  full.cached = false;
  EXPECT_EQ(compact(capture_area_json(full)),
            R"({"x":10,"y":-20,"width":300,"height":200,"scaleFactor":2.0,"displayOriginX":-1920,)"
            R"("displayOriginY":0,"displayId":4294967295,"path":"/tmp/c.png","cached":false,)"
            R"("windowId":9007199254740993,"excludedWindowIds":[3,-1]})");
}

TEST(DaemonRecordWriters, MediaKindsKeepTheCallersOrder) {
  const MediaDeviceKind both[] = {MediaDeviceKind::Camera, MediaDeviceKind::Microphone};
  EXPECT_EQ(compact(media_kinds_json(both)), R"({"kinds":["camera","microphone"]})");
}

TEST(DaemonRecordWriters, TooltipParamsInOrderWithNullForHideAndNoFrame) {
  EXPECT_EQ(compact(tooltip_params_json(4000000000u, 18446744073709551615ull, "Stop", true,
                                        TooltipOwnerFrame{1.5, 2, 30, 40})),
            R"({"ownerId":4000000000,"sequence":18446744073709551615,"text":"Stop","dark":true,)"
            R"("ownerFrame":{"x":1.5,"y":2.0,"width":30.0,"height":40.0}})");
  EXPECT_EQ(compact(tooltip_params_json(7, 1, std::nullopt, false, std::nullopt)),
            R"({"ownerId":7,"sequence":1,"text":null,"dark":false,"ownerFrame":null})");
}

TEST(DaemonRecordReaders, WindowList) {
  struct Case {
    const char* reply;
    std::optional<std::vector<WindowInfo>> windows;  // none: an error
    const char* error_part = "";
  };
  const std::vector<Case> cases = {
      {R"({"windows":[{"windowId":5,"title":"T","ownerName":"O","ownerPid":77,)"
       R"("bounds":{"x":1,"y":2.5,"width":3,"height":4},"layer":0}],"extra":true})",
       std::vector<WindowInfo>{{5, "T", "O", 77, {1, 2.5, 3, 4}}}},
      {R"({"windows":[{"windowId":6}]})", std::vector<WindowInfo>{{6, "", "", 0, {}}}},
      {R"({"windows":[]})", std::vector<WindowInfo>{}},
      {R"({"windows":[{"title":"no id"}]})", std::nullopt, "missing \"windowId\""},
      {R"({})", std::nullopt, "missing \"windows\""},
      {R"({"windows":[{"windowId":5.0}]})", std::nullopt, "\"windowId\" must be a signed 64-bit integer"},
      {R"({"windows":[{"windowId":9223372036854775808}]})", std::nullopt, "\"windowId\""},
      {R"({"windows":[{"windowId":5,"ownerPid":"77"}]})", std::nullopt, "\"ownerPid\""},
      {R"({"windows":[{"windowId":5,"title":null}]})", std::nullopt, "\"title\" must be a string"},
      {R"({"windows":[{"windowId":5,"bounds":{"x":1,"y":2,"width":3}}]})", std::nullopt, "missing \"height\""},
      {R"({"windows":[{"windowId":5,"bounds":{"x":1,"y":2,"width":3,"height":"4"}}]})", std::nullopt, "\"height\""},
      {R"({"windows":{"windowId":5}})", std::nullopt, "\"windows\" must be a list"},
      {R"([])", std::nullopt, "expected an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    auto read = read_window_list(Json::parse(c.reply));
    if (c.windows) {
      ASSERT_TRUE(read) << read.error().text();
      EXPECT_EQ(*read, *c.windows);
    } else {
      ASSERT_FALSE(read);
      EXPECT_THAT(read.error().text(), HasSubstr(c.error_part));
    }
  }
}

TEST(DaemonRecordReaders, MediaDeviceLists) {
  struct Case {
    const char* reply;
    std::optional<MediaDeviceLists> lists;
  };
  const std::vector<Case> cases = {
      {R"({"microphones":[{"id":"m1","label":"Mic"}],"cameras":[{"id":"c1"}],)"
       R"("defaultMicrophoneId":"m1","defaultCameraId":null})",
       MediaDeviceLists{{{"m1", "Mic"}}, {{"c1", ""}}, "m1", std::nullopt}},
      {R"({"microphones":[{"label":"Only label"}]})", MediaDeviceLists{{{"", "Only label"}}, {}, {}, {}}},
      {R"({})", MediaDeviceLists{}},
      {R"({"cameras":[{"id":3}]})", std::nullopt},
      {R"({"microphones":null})", std::nullopt},
      {R"({"defaultCameraId":5})", std::nullopt},
      {R"({"cameras":["c1"]})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    auto read = read_media_device_lists(Json::parse(c.reply));
    ASSERT_EQ(read.has_value(), c.lists.has_value()) << (read ? "" : read.error().text());
    if (c.lists) {
      EXPECT_EQ(*read, *c.lists);
    }
  }
}

TEST(DaemonRecordReaders, DesktopWallpaper) {
  using Kind = DesktopWallpaperResult::Kind;
  struct Case {
    const char* reply;
    std::optional<DesktopWallpaperResult> result;
    const char* error_part = "";
  };
  const std::vector<Case> cases = {
      {R"({"type":"path","value":"/usr/share/backgrounds/a.jpg"})",
       DesktopWallpaperResult{Kind::Path, "/usr/share/backgrounds/a.jpg"}},
      {R"({"value":"data:image/jpeg;base64,AAAA","type":"data","more":1})",
       DesktopWallpaperResult{Kind::Data, "data:image/jpeg;base64,AAAA"}},
      {R"({"type":"url","value":"x"})", std::nullopt, "\"url\""},
      {R"({"type":"path"})", std::nullopt, "missing \"value\""},
      {R"({"value":"x"})", std::nullopt, "missing \"type\""},
      {R"({"type":"path","value":7})", std::nullopt, "\"value\" must be a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    auto read = read_desktop_wallpaper(Json::parse(c.reply));
    if (c.result) {
      ASSERT_TRUE(read) << read.error().text();
      EXPECT_EQ(*read, *c.result);
    } else {
      ASSERT_FALSE(read);
      EXPECT_THAT(read.error().text(), HasSubstr(c.error_part));
    }
  }
}

TEST(DaemonRecordReaders, VisibilityIsFalseWhenMissingAndMustBeABoolean) {
  EXPECT_EQ(read_visibility_reply(Json::parse(R"({"visible":true})")), RecordingOverlayVisibilityResult{true});
  EXPECT_EQ(read_visibility_reply(Json::parse(R"({})")), RecordingOverlayVisibilityResult{false});
  EXPECT_FALSE(read_visibility_reply(Json::parse(R"({"visible":1})")));
}

TEST(DaemonRecordReaders, StopReplyIsReadLeniently) {
  struct Case {
    const char* reply;
    RecordingStopSummary summary;
  };
  const std::vector<Case> cases = {
      {R"({"duration":12.5,"cameraTrackMissing":true})", {12.5, true}},
      {R"({"duration":3})", {3.0, false}},
      {R"({"duration":0})", {std::nullopt, false}},
      {R"({"duration":-1.5})", {std::nullopt, false}},
      {R"({"duration":"12","cameraTrackMissing":"true"})", {std::nullopt, false}},
      {R"(null)", {std::nullopt, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(read_stop_reply(Json::parse(c.reply)), c.summary);
  }
}

}  // namespace
}  // namespace marvokel::daemon
