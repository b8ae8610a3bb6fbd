// The trackers on the shared test desktop: real pointer moves, clicks and
// key presses, injected with xdotool, arriving in cursor.json and keys.json.
#include <gtest/gtest.h>

#include "common/json/Json.h"
#include "common/process/ChildProcess.h"
#include "daemon/recording/CursorTracker.h"
#include "daemon/recording/KeyboardTracker.h"
#include "support/QtWait.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"
#include "TrackerFakes.h"

namespace marvokel::daemon {
namespace {

using json::Json;

void xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  const auto result = test::runProgram(args);
  ASSERT_EQ(result.code, 0) << result.errors;
}

// The event lines written so far (the file is not finished yet).
std::vector<Json> eventsSoFar(const std::filesystem::path& path) {
  std::vector<Json> events;
  std::istringstream lines(testing::readText(path));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("    {") && line.ends_with("},")) events.push_back(Json::parse(line.substr(4, line.size() - 5)));
  }
  return events;
}

bool hasEvent(const std::vector<Json>& events, const std::function<bool(const Json&)>& match) {
  return std::any_of(events.begin(), events.end(), match);
}

TEST(TrackerDesktopTest, PointerMovesAndClicksReachCursorJson) {
  test::ensureApplication();
  test::TempTree tree;
  ASSERT_NO_FATAL_FAILURE(xdotool({"mousemove", "40", "30"}));
  CursorTracker tracker;
  tracker.start({0, 0, 800, 600}, (tree / "recording.mov").string(), std::nullopt);
  tracker.syncWithVideoStart();
  const auto path = tree / "cursor.json";

  ASSERT_NO_FATAL_FAILURE(xdotool({"mousemove", "400", "300"}));
  EXPECT_TRUE(test::run_until([&] {
    return hasEvent(eventsSoFar(path), [](const Json& e) {
      return e["type"] == "move" && e["x"] == 0.5 && e["y"] == 0.5;
    });
  })) << testing::readText(path);

  // The left button: a right click on the bare desktop would open the window manager's
  // menu, which keeps the keyboard from the tests that follow. A press held
  // across polls is written twice, by the button watch and by the poll, and
  // so is its release.
  const auto count = [](const std::vector<Json>& events, const char* type) {
    return std::count_if(events.begin(), events.end(),
                         [type](const Json& e) { return e["type"] == type && e["button"] == "left"; });
  };
  ASSERT_NO_FATAL_FAILURE(xdotool({"mousedown", "1"}));
  EXPECT_TRUE(test::run_until([&] { return count(eventsSoFar(path), "down") == 2; })) << testing::readText(path);
  ASSERT_NO_FATAL_FAILURE(xdotool({"mouseup", "1"}));
  EXPECT_TRUE(test::run_until([&] { return count(eventsSoFar(path), "up") == 2; })) << testing::readText(path);
  // A later move shows that the poll has looked at the buttons since: nothing
  // more was written for the press.
  ASSERT_NO_FATAL_FAILURE(xdotool({"mousemove", "200", "150"}));
  EXPECT_TRUE(test::run_until([&] {
    return hasEvent(eventsSoFar(path), [](const Json& e) { return e["type"] == "move" && e["x"] == 0.25; });
  })) << testing::readText(path);
  const auto events = eventsSoFar(path);
  EXPECT_EQ(count(events, "down"), 2) << testing::readText(path);
  EXPECT_EQ(count(events, "up"), 2) << testing::readText(path);

  const auto finished = tracker.stop();
  ASSERT_TRUE(finished);
  const Json file = Json::parse(testing::readText(*finished));
  ASSERT_FALSE(file["events"].empty());
  EXPECT_EQ(file["events"][0]["x"], 0.05);  // the forced first move at the starting position
  EXPECT_TRUE(file["events"][0].contains("cursor"));
}

// An xterm's pointer is the server's own I-beam from its cursor font, with
// no name a cursor theme would give it: its shape tells the kind.
TEST(TrackerDesktopTest, TheIBeamOverATerminalIsWrittenAsSuch) {
  test::ensureApplication();
  test::TempTree tree;
  ASSERT_NO_FATAL_FAILURE(xdotool({"mousemove", "20", "20"}));
  const std::string title = "cursor-kind-terminal";
  auto terminal = process::ChildProcess::spawn(
      {.argv = {"/usr/bin/xterm", "-geometry", "40x10+200+150", "-title", title, "-e", "sleep", "600"},
       .null_stdin = true,
       .own_process_group = true});
  ASSERT_TRUE(terminal) << terminal.error();
  std::string window;
  ASSERT_TRUE(test::run_until([&] {
    const auto found = test::runProgram({"xdotool", "search", "--onlyvisible", "--name", title});
    window = found.output.substr(0, found.output.find('\n'));
    return found.code == 0 && !window.empty();
  })) << "the terminal did not show";

  CursorTracker tracker;
  tracker.start({0, 0, 800, 600}, (tree / "recording.mov").string(), std::nullopt);
  tracker.syncWithVideoStart();
  const auto path = tree / "cursor.json";
  const auto kinds = [&] {
    std::vector<std::string> written;
    for (const auto& e : eventsSoFar(path))
      if (e.contains("cursor")) written.push_back(e["cursor"].get<std::string>());
    return written;
  };
  ASSERT_NO_FATAL_FAILURE(xdotool({"mousemove", "--window", window, "60", "40"}));
  EXPECT_TRUE(test::run_until([&] {
    const auto written = kinds();
    return !written.empty() && written.back() == "iBeam";
  })) << testing::readText(path);
  // Off the terminal, the desktop's pointer again.
  ASSERT_NO_FATAL_FAILURE(xdotool({"mousemove", "20", "20"}));
  EXPECT_TRUE(test::run_until([&] {
    const auto written = kinds();
    return written.size() >= 2 && written.back() != "iBeam";
  })) << testing::readText(path);
  EXPECT_EQ(kinds().back(), "arrow");
  ASSERT_TRUE(tracker.stop());
}

// Every core-font cursor the kinds know, as a program shows it (xterm takes
// its pointer's glyph from a resource): the shape tells each kind.
TEST(TrackerDesktopTest, EachUnnamedFontCursorIsWrittenAsItsKind) {
  test::ensureApplication();
  test::TempTree tree;
  CursorTracker tracker;
  tracker.start({0, 0, 800, 600}, (tree / "recording.mov").string(), std::nullopt);
  tracker.syncWithVideoStart();
  const auto path = tree / "cursor.json";
  const auto last_kind = [&] {
    std::string kind;
    for (const auto& e : eventsSoFar(path))
      if (e.contains("cursor")) kind = e["cursor"].get<std::string>();
    return kind;
  };
  const struct {
    const char* glyph;
    const char* kind;
  } cases[] = {
      {"hand1", "pointingHand"},  {"hand2", "pointingHand"},           {"crosshair", "crosshair"},
      {"cross", "crosshair"},     {"sb_h_double_arrow", "resizeLeftRight"}, {"xterm", "iBeam"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.glyph);
    ASSERT_NO_FATAL_FAILURE(xdotool({"mousemove", "20", "20"}));
    ASSERT_TRUE(test::run_until([&] { return last_kind() == "arrow"; })) << testing::readText(path);
    const std::string title = std::string("cursor-kind-") + c.glyph;
    auto terminal = process::ChildProcess::spawn({.argv = {"/usr/bin/xterm", "-geometry", "40x10+200+150", "-title",
                                                           title, "-xrm", std::string("*pointerShape: ") + c.glyph,
                                                           "-e", "sleep", "600"},
                                                  .null_stdin = true,
                                                  .own_process_group = true});
    ASSERT_TRUE(terminal) << terminal.error();
    std::string window;
    ASSERT_TRUE(test::run_until([&] {
      const auto found = test::runProgram({"xdotool", "search", "--onlyvisible", "--name", title});
      window = found.output.substr(0, found.output.find('\n'));
      return found.code == 0 && !window.empty();
    })) << "the terminal did not show";
    ASSERT_NO_FATAL_FAILURE(xdotool({"mousemove", "--window", window, "60", "40"}));
    EXPECT_TRUE(test::run_until([&] { return last_kind() == c.kind; })) << testing::readText(path);
  }
  ASSERT_NO_FATAL_FAILURE(xdotool({"mousemove", "20", "20"}));
  ASSERT_TRUE(tracker.stop());
}

TEST(TrackerDesktopTest, KeyPressesReachKeysJsonWithTheirModifiers) {
  test::ensureApplication();
  test::TempTree tree;
  KeyboardTracker tracker;
  tracker.start((tree / "recording.mov").string());
  tracker.syncWithVideoStart();
  const auto path = tree / "keys.json";

  // Shift is let go after S, so both of S's events carry it.
  ASSERT_NO_FATAL_FAILURE(xdotool({"keydown", "shift", "keydown", "s", "keyup", "s", "keyup", "shift"}));
  ASSERT_NO_FATAL_FAILURE(xdotool({"key", "Return"}));
  EXPECT_TRUE(test::run_until([&] {
    return hasEvent(eventsSoFar(path), [](const Json& e) { return e["key"] == "Return" && e["type"] == "up"; });
  })) << testing::readText(path);

  const auto finished = tracker.stop();
  ASSERT_TRUE(finished);
  const Json events = Json::parse(testing::readText(*finished))["events"];
  std::vector<std::string> seen;
  for (const auto& e : events) {
    seen.push_back(e["type"].get<std::string>() + " " + e["key"].get<std::string>() + " " + e["modifiers"].dump());
  }
  // Shift alone writes nothing; S carries it as a modifier.
  EXPECT_EQ(seen, (std::vector<std::string>{R"(down S ["shift"])", R"(up S ["shift"])", "down Return []",
                                            "up Return []"}));
  EXPECT_EQ(events[0]["keyCode"], 1);
}

}  // namespace
}  // namespace marvokel::daemon
