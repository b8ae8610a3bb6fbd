// The camera bubble as the app drives it: through the built daemon's stdin and stdout.
#include <gtest/gtest.h>

#include "common/json/Json.h"
#include "platform/Displays.h"
#include "support/DaemonProcess.h"
#include "support/TestDesktop.h"

namespace marvokel::test {
namespace {

using json::Json;

struct Answer {
  Json reply;
  std::vector<Json> events;
};

// Sends one request and reads until its reply, keeping the events seen on the way.
Answer ask(DaemonProcess& daemon, const std::string& id, const std::string& method, Json params = Json::object()) {
  daemon.write(Json{{"id", id}, {"module", "camera-preview"}, {"method", method}, {"params", params}}.dump() + "\n");
  Answer answer;
  for (;;) {
    Json line = daemon.readJson();
    if (line.is_null()) break;
    if (line.contains("id") && line["id"] == id) {
      answer.reply = std::move(line);
      break;
    }
    if (line.contains("event")) answer.events.push_back(std::move(line));
  }
  return answer;
}

TEST(CameraPreviewEndToEnd, BubbleShowsMovesAndHides) {
  ensureApplication();
  const auto displays = platform::listDisplays();
  ASSERT_FALSE(displays.empty());
  const auto& work = displays.front().workArea;
  DaemonProcess daemon;
  daemon.expectReady();

  const Json at{{"x", work.x + 60}, {"y", work.y + 80}};
  const Answer shown = ask(daemon, "s", "show", {{"x", work.x + 60}, {"y", work.y + 80}, {"flipped", true}});
  EXPECT_EQ(shown.reply, (Json{{"id", "s"}, {"success", true}, {"result", {{"visible", true}, {"position", at}}}}));
  ASSERT_FALSE(shown.events.empty());
  EXPECT_EQ(shown.events.back(), (Json{{"event", "camera-preview:position-changed"}, {"data", at}}));

  const Answer updated = ask(daemon, "u", "update", {{"x", work.x + 200}, {"y", work.y + 10}, {"flipped", false}});
  const Json moved{{"x", work.x + 200}, {"y", work.y + 10}};
  EXPECT_EQ(updated.reply["result"], (Json{{"updated", true}, {"position", moved}}));

  EXPECT_EQ(ask(daemon, "p", "setContentProtection", {{"enabled", true}}).reply["result"], (Json{{"protected", true}}));
  EXPECT_EQ(ask(daemon, "p2", "setContentProtection", {{"enabled", 1}}).reply["error"],
            (Json{{"code", "INVALID_PARAMS"}, {"message", "enabled is required"}}));
  EXPECT_EQ(ask(daemon, "h", "hide").reply["result"], (Json{{"visible", false}}));
  EXPECT_EQ(ask(daemon, "h2", "hide").reply["result"], (Json{{"visible", false}}));
}

}  // namespace
}  // namespace marvokel::test
