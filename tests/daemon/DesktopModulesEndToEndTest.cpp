// The desktop modules as the app reaches them: through the built daemon's stdin and stdout.
#include <gtest/gtest.h>

#include "common/json/Json.h"
#include "support/DaemonProcess.h"
#include "support/TestDesktop.h"

namespace marvokel::test {
namespace {

using json::Json;

std::string request(const std::string& id, const std::string& module, const std::string& method) {
  return Json{{"id", id}, {"module", module}, {"method", method}}.dump() + "\n";
}

TEST(DesktopModulesEndToEnd, WindowListAndDesktopCoversThroughTheDaemon) {
  ensureApplication();
  TestWindows host({"180x120+600+300:Listed:AA5500"});
  DaemonProcess daemon;
  daemon.expectReady();

  daemon.write(request("l", "window-selector", "list"));
  const Json list = daemon.readJson();
  ASSERT_EQ(list["success"], true) << list.dump();
  bool found = false;
  for (const Json& w : list["result"]["windows"]) {
    EXPECT_NE(w["ownerPid"], daemon.pid());
    if (w["windowId"] == host.ids()[0]) {
      found = true;
      EXPECT_EQ(w["title"], "Listed");
      EXPECT_EQ(w["ownerPid"], host.pid());
    }
  }
  EXPECT_TRUE(found) << list.dump();

  daemon.write(request("h", "desktop-helper", "hide"));
  EXPECT_EQ(daemon.readJson(), (Json{{"id", "h"}, {"success", true}, {"result", {{"hidden", true}}}}));
  // The daemon's cover is a window of its own process: its own list leaves it out.
  daemon.write(request("l2", "window-selector", "list"));
  for (const Json& w : daemon.readJson()["result"]["windows"]) EXPECT_NE(w["ownerPid"], daemon.pid());
  daemon.write(request("s", "desktop-helper", "show"));
  EXPECT_EQ(daemon.readJson(), (Json{{"id", "s"}, {"success", true}, {"result", {{"hidden", false}}}}));

  daemon.write(request("w", "desktop-wallpaper", "fetch"));
  EXPECT_EQ(daemon.readJson()["error"], (Json{{"code", "METHOD_NOT_FOUND"}, {"message", "Unknown method: fetch"}}));
}

}  // namespace
}  // namespace marvokel::test
