// An iOS-device recording asked of the built daemon: this system has no such devices.
#include <gtest/gtest.h>

#include "common/json/Json.h"
#include "support/DaemonProcess.h"
#include "support/TempTree.h"

namespace marvokel::test {
namespace {

using json::Json;

TEST(IOSDeviceEndToEnd, StartNamesTheMissingDevice) {
  TempTree tree;
  DaemonProcess daemon;
  daemon.expectReady();
  const Json params{{"outputPath", (tree / "recording.mov").string()},
                    {"iosDeviceId", "00008110-000A"},
                    {"iosDeviceName", "Test iPhone"}};
  daemon.write(Json{{"id", "s"}, {"module", "screen-recorder"}, {"method", "start"}, {"params", params}}.dump() + "\n");
  Json reply;
  for (Json line = daemon.readJson(); !line.is_null(); line = daemon.readJson()) {
    if (line.value("id", "") == "s") {
      reply = line;
      break;
    }
  }
  EXPECT_EQ(reply["success"], false) << reply.dump();
  EXPECT_EQ(reply["error"], (Json{{"code", "CONFIGURATION_ERROR"}, {"message", "iOS device not found: Test iPhone"}}));

  daemon.write(Json{{"id", "t"}, {"module", "screen-recorder"}, {"method", "status"}}.dump() + "\n");
  Json status;
  for (Json line = daemon.readJson(); !line.is_null(); line = daemon.readJson()) {
    if (line.value("id", "") == "t") {
      status = line;
      break;
    }
  }
  EXPECT_EQ(status["result"]["state"], "idle");
}

}  // namespace
}  // namespace marvokel::test
