#include "daemon/recording/KeyboardTracker.h"

#include <gtest/gtest.h>

#include "common/json/Json.h"
#include "daemon/platform/KeysymKeyCodes.h"
#include "daemon/recording/KeyNames.h"
#include "support/TempTree.h"
#include "TrackerFakes.h"

#include <X11/keysym.h>

namespace marvokel::daemon {
namespace {

using json::Json;
using testing::FakeClock;
using testing::QueuedExecutor;
using testing::readText;

class FakeKeys final : public KeyInput {
 public:
  bool refuse = false;
  bool watching = false;
  std::function<void(KeyEvent)> onKey;
  std::unique_ptr<InputWatch> watchKeys(std::function<void(KeyEvent)> callback, MainExecutor) override {
    if (refuse) return nullptr;
    onKey = std::move(callback);
    return std::make_unique<testing::FakeWatch>(watching);
  }
};

class KeyboardTrackerTest : public ::testing::Test {
 protected:
  KeyboardTrackerTest() : tracker(input, clock, executor.executor()) {}

  void start() { tracker.start((tree / "recording.mov").string()); }
  void key(int code, std::uint32_t modifiers, bool pressed) { input->onKey({code, modifiers, pressed}); }
  Json finish() {
    const auto path = tracker.stop();
    EXPECT_EQ(path, (tree / "keys.json").string());
    return Json::parse(readText(tree / "keys.json"));
  }

  test::TempTree tree;
  std::shared_ptr<FakeKeys> input = std::make_shared<FakeKeys>();
  FakeClock clock;
  QueuedExecutor executor;
  KeyboardTracker tracker;
};

TEST_F(KeyboardTrackerTest, WritesKeysWithModifiersInTheirOrder) {
  start();
  tracker.syncWithVideoStart();
  clock.advance(2.5);
  key(1, keyModifierShift | keyModifierCommand, true);
  clock.advance(0.1);
  key(1, keyModifierShift, false);
  key(0, keyModifierFn | keyModifierShift | keyModifierOption | keyModifierControl | keyModifierCommand, true);
  key(42, 0, true);  // backslash
  key(54, 0, true);
  key(10, 0, false);

  const std::string text = readText(tree / "keys.json");
  EXPECT_NE(text.find("    {\"timestamp\":2.500,\"key\":\"S\",\"keyCode\":1,\"modifiers\":[\"command\",\"shift\"],"
                      "\"type\":\"down\"},\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("key":"\\","keyCode":42,"modifiers":[])"), std::string::npos) << text;

  const Json events = finish()["events"];
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[1], (Json{{"timestamp", 2.6}, {"key", "S"}, {"keyCode", 1}, {"modifiers", {"shift"}}, {"type", "up"}}));
  EXPECT_EQ(events[2]["modifiers"], (Json{"command", "control", "option", "shift", "fn"}));
  EXPECT_EQ(events[3]["key"], "\\");
  EXPECT_EQ(events[4]["key"], "Key54");
  EXPECT_EQ(events[5]["key"], "Key10");
}

TEST_F(KeyboardTrackerTest, EarlyKeysAreWrittenAtZeroAndPausedKeysNotAtAll) {
  start();
  clock.advance(0.3);
  key(12, 0, true);
  key(12, 0, false);
  clock.advance(0.2);
  tracker.syncWithVideoStart();
  clock.advance(1);
  tracker.pause();
  clock.advance(4);
  key(13, 0, true);
  tracker.resume();
  clock.advance(0.5);
  key(14, 0, true);
  const Json file = finish();
  const Json& events = file["events"];
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["timestamp"], 0.0);
  EXPECT_EQ(events[0]["type"], "down");
  EXPECT_EQ(events[1]["timestamp"], 0.0);
  EXPECT_EQ(events[1]["type"], "up");
  EXPECT_EQ(events[2]["key"], "E");
  EXPECT_EQ(events[2]["timestamp"], 1.5);
  EXPECT_EQ(file["meta"]["duration"], 1.5);
  EXPECT_EQ(file["meta"]["sampleRate"], 2);
  EXPECT_EQ(file["meta"]["startTime"], "2026-12-16T14:00:00.500Z");
}

TEST_F(KeyboardTrackerTest, KeysBeforeAStopWithoutFirstFrameAreDropped) {
  start();
  key(12, 0, true);
  const Json file = finish();
  EXPECT_TRUE(file["events"].empty());
  EXPECT_EQ(file["meta"]["startTime"], "2026-12-16T14:00:00.000Z");
  EXPECT_FALSE(input->watching);
  EXPECT_EQ(tracker.stop(), std::nullopt);
}

TEST_F(KeyboardTrackerTest, WithoutAKeyboardWatchTheFileHasNoEvents) {
  input->refuse = true;
  start();
  tracker.syncWithVideoStart();
  clock.advance(1);
  const Json file = finish();
  EXPECT_TRUE(file["events"].empty());
  EXPECT_EQ(file["meta"]["sampleRate"], 0);
}

TEST_F(KeyboardTrackerTest, AnUnwritableFolderGivesNoPath) {
  tracker.start((tree / "missing" / "recording.mov").string());
  tracker.syncWithVideoStart();
  key(1, 0, true);
  EXPECT_EQ(tracker.stop(), std::nullopt);
  KeyboardTracker neverStarted(input, clock, executor.executor());
  EXPECT_EQ(neverStarted.stop(), std::nullopt);
}

TEST(KeyNamesTest, NamesByVirtualKeyCode) {
  struct Case {
    int code;
    const char* name;
  };
  for (const auto c : {Case{0, "A"}, Case{46, "M"}, Case{29, "0"}, Case{22, "6"}, Case{24, "="}, Case{42, "\\"},
                       Case{50, "`"}, Case{36, "Return"}, Case{51, "Delete"}, Case{117, "ForwardDelete"},
                       Case{122, "F1"}, Case{90, "F20"}, Case{71, "KeypadClear"}, Case{89, "Keypad7"},
                       Case{91, "Keypad8"}, Case{54, "Key54"}, Case{10, "Key10"}, Case{300, "Key300"}}) {
    EXPECT_EQ(keyCodeToKeyName(c.code), c.name) << c.code;
  }
}

TEST(KeysymKeyCodesTest, XSymbolsMapToVirtualKeyCodes) {
  struct Case {
    std::uint32_t keysym;
    std::optional<int> code;
  };
  for (const auto c : {Case{XK_s, 1}, Case{XK_S, 1}, Case{XK_a, 0}, Case{XK_5, 23}, Case{XK_backslash, 42},
                       Case{XK_Super_R, 54}, Case{XK_Super_L, 55}, Case{XK_BackSpace, 51}, Case{XK_Delete, 117},
                       Case{XK_F3, 99}, Case{XK_KP_Home, 89}, Case{XK_KP_7, 89}, Case{XK_Menu, std::nullopt}}) {
    EXPECT_EQ(native::virtualKeyCodeForKeysym(c.keysym), c.code) << c.keysym;
  }
  EXPECT_EQ(native::modifierFlagForKeysym(XK_Super_L), keyModifierCommand);
  EXPECT_EQ(native::modifierFlagForKeysym(XK_Alt_R), keyModifierOption);
  EXPECT_EQ(native::modifierFlagForKeysym(XK_Control_R), keyModifierControl);
  EXPECT_EQ(native::modifierFlagForKeysym(XK_s), 0u);
  EXPECT_TRUE(native::isModifierKeysym(XK_Caps_Lock));
  EXPECT_FALSE(native::isModifierKeysym(XK_Num_Lock));
}

}  // namespace
}  // namespace marvokel::daemon
