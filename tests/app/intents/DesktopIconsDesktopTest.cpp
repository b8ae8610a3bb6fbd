// The desktop-icon hider driving the built marvokel-daemon on the test
// desktop: hiding puts a cover window over the display, showing leaves none
// behind, as `xwininfo -root -children` sees the root window's children.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/intents/DesktopIconHider.h"
#include "platform/Displays.h"
#include "support/TestDesktop.h"

namespace marvokel::intents {
namespace {

struct RootChild {
  std::string id;
  int width = 0;
  int height = 0;
};

std::vector<RootChild> root_children() {
  const auto listed = test::runProgram({"xwininfo", "-root", "-children"});
  EXPECT_EQ(listed.code, 0) << listed.errors;
  // "     0x1a00003 (has no name): ()  1280x800+0+0  +0+0"
  static const std::regex line(R"(^\s+(0x[0-9a-f]+) .*\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+[+-]-?\d+[+-]-?\d+\s*$)");
  std::vector<RootChild> children;
  std::istringstream lines(listed.output);
  for (std::string text; std::getline(lines, text);) {
    std::smatch m;
    if (std::regex_match(text, m, line)) children.push_back({m[1], std::stoi(m[2]), std::stoi(m[3])});
  }
  return children;
}

// Children that were not there before and cover a whole display.
std::vector<std::string> new_covers(const std::set<std::string>& before) {
  const auto displays = platform::listDisplays();
  std::vector<std::string> covers;
  for (const auto& child : root_children()) {
    if (before.contains(child.id)) continue;
    for (const auto& display : displays)
      if (child.width == display.frame.width && child.height == display.frame.height) covers.push_back(child.id);
  }
  return covers;
}

TEST(DesktopIconsOnTheDesktop, HideThenShowLeavesNoCoverWindow) {
  auto client = daemon::DaemonClient::create(std::filesystem::path(MARVOKEL_BIN_DIR) / "marvokel-daemon");
  ASSERT_TRUE(client->ensure_started());
  std::set<std::string> before;
  for (const auto& child : root_children()) before.insert(child.id);
  ASSERT_FALSE(before.empty());

  DesktopIconHider hider;
  {
    auto lock = hider.lock_requests();
    ASSERT_TRUE(hide_desktop_icons(hider, *client, HoldReason::UserToggle));
  }
  EXPECT_TRUE(hider.hidden());
  EXPECT_TRUE(test::waitUntil([&] { return !new_covers(before).empty(); }));

  ASSERT_TRUE(release_desktop_icons(hider, *client, RestoreMode::UserToggle));
  EXPECT_FALSE(hider.hidden());
  EXPECT_TRUE(test::waitUntil([&] { return new_covers(before).empty(); })) << new_covers(before).size();
  client->shutdown();
}

}  // namespace
}  // namespace marvokel::intents
