// The recording helpers as the app reaches them: through the built daemon's stdin and stdout.
#include <gtest/gtest.h>

#include "common/json/Json.h"
#include "support/DaemonProcess.h"
#include "support/TestDesktop.h"

namespace marvokel::test {
namespace {

using json::Json;

std::string request(const std::string& id, const std::string& module, const std::string& method,
                    const Json& params = nullptr) {
  Json line{{"id", id}, {"module", module}, {"method", method}};
  if (!params.is_null()) line["params"] = params;
  return line.dump() + "\n";
}

TEST(RecordingModulesEndToEnd, OverlayControlAndDevicesAnswerThroughTheDaemon) {
  ensureApplication();
  DaemonProcess daemon;
  daemon.expectReady();

  daemon.write(request("d", "recording-control", "listIOSDevices"));
  EXPECT_EQ(daemon.readJson(), (Json{{"id", "d"}, {"success", true}, {"result", {{"devices", Json::array()}}}}));

  daemon.write(request("o", "recording-overlay", "show", {{"x", 10}, {"y", 10}, {"width", 100}, {"height", 80}}));
  EXPECT_EQ(daemon.readJson(), (Json{{"id", "o"}, {"success", true}, {"result", {{"visible", true}}}}));
  daemon.write(request("h", "recording-overlay", "hide"));
  EXPECT_EQ(daemon.readJson(), (Json{{"id", "h"}, {"success", true}, {"result", {{"visible", false}}}}));

  daemon.write(request("c", "media-devices", "list", {{"kinds", Json::array({"camera"})}}));
  const Json cameras = daemon.readJson();
  EXPECT_TRUE(cameras["result"].contains("cameras")) << cameras.dump();
  EXPECT_FALSE(cameras["result"].contains("microphones")) << cameras.dump();
}

}  // namespace
}  // namespace marvokel::test
