#include "daemon/recording/CursorTracker.h"

#include <gtest/gtest.h>

#include "common/json/Json.h"
#include "daemon/recording/CursorTypeDetector.h"
#include "support/TempTree.h"
#include "TrackerFakes.h"

namespace marvokel::daemon {
namespace {

using json::Json;
using testing::FakeClock;
using testing::QueuedExecutor;
using testing::readText;

class FakePointer final : public PointerInput {
 public:
  std::mutex mutex;
  Pointer position{50, 50, false, false};
  CursorImage cursor{24, 24, 4, 4, 1, "left_ptr"};
  std::optional<RecordingRect> window;
  std::function<void(ButtonEvent)> onButton;
  bool watching = false;

  std::optional<Pointer> pointer() override {
    std::lock_guard lock(mutex);
    return position;
  }
  std::optional<CursorImage> cursorImage() override { return cursor; }
  std::optional<RecordingRect> windowBounds(std::uint32_t) override { return window; }
  std::unique_ptr<InputWatch> watchButtons(std::function<void(ButtonEvent)> callback, MainExecutor) override {
    onButton = std::move(callback);
    return std::make_unique<testing::FakeWatch>(watching);
  }
  void moveTo(double x, double y) {
    std::lock_guard lock(mutex);
    position.x = x;
    position.y = y;
  }
};

class CursorTrackerTest : public ::testing::Test {
 protected:
  CursorTrackerTest() : tracker(input, clock, executor.executor()) {}

  std::string videoPath() const { return (tree / "recording.mov").string(); }
  void start(RecordingRect bounds = {0, 0, 200, 100}, std::optional<std::uint32_t> window = std::nullopt) {
    tracker.start(bounds, videoPath(), window);
  }
  // One poll as the timer would run it on the main thread.
  void poll() {
    executor.drain();
    tracker.pollCursorPosition();
  }
  Json finish() {
    const auto path = tracker.stop();
    EXPECT_EQ(path, (tree / "cursor.json").string());
    return Json::parse(readText(tree / "cursor.json"));
  }

  test::TempTree tree;
  std::shared_ptr<FakePointer> input = std::make_shared<FakePointer>();
  FakeClock clock;
  QueuedExecutor executor;
  CursorTracker tracker;
};

TEST_F(CursorTrackerTest, AStopBeforeTheFirstFrameLeavesAnEmptyValidFile) {
  start({10, 20, 640.9, 480.2});
  input->moveTo(100, 100);
  clock.advance(0.5);
  poll();
  clock.advance(0.25);
  const auto path = tracker.stop();
  ASSERT_TRUE(path);
  const std::string text = readText(*path);
  EXPECT_TRUE(text.starts_with("{\n  \"recordingArea\": {\n    \"width\": 640,\n    \"height\": 480\n  },\n"
                               "  \"events\": [\n  ],\n"))
      << text;
  const Json file = Json::parse(text);
  EXPECT_TRUE(file["events"].empty());
  EXPECT_EQ(file["meta"]["startTime"], "2026-12-16T14:00:00.000Z");
  EXPECT_EQ(file["meta"]["sampleRate"], 0);
  EXPECT_NE(text.find("\"duration\": 0.750,"), std::string::npos);
  EXPECT_FALSE(input->watching);  // the button watch ends at stop
  EXPECT_EQ(tracker.stop(), std::nullopt);
}

TEST_F(CursorTrackerTest, EarlyEventsAreWrittenAtZeroBeforeLiveOnes) {
  start();
  clock.advance(0.2);
  input->moveTo(100, 25);
  poll();
  clock.advance(0.3);
  tracker.syncWithVideoStart();
  clock.advance(1.234);
  input->cursor = {32, 32, 13, 8, 2, "hand2"};
  {
    std::lock_guard lock(input->mutex);
    input->position.leftDown = true;  // still held at the next poll
  }
  input->onButton({PointerInput::Button::left, true});
  clock.advance(0.5);
  input->moveTo(150, 25);
  poll();

  const std::string text = readText(tree / "cursor.json");
  // Moves carry the cursor kind until one has been written; the press reports a change.
  EXPECT_NE(text.find("    {\"timestamp\":0.000,\"x\":0.2500,\"y\":0.5000,\"type\":\"move\",\"cursor\":\"arrow\"},\n"
                      "    {\"timestamp\":0.000,\"x\":0.5000,\"y\":0.2500,\"type\":\"move\",\"cursor\":\"arrow\"},\n"
                      "    {\"timestamp\":1.234,\"x\":0.5000,\"y\":0.2500,\"type\":\"down\",\"button\":\"left\","
                      "\"cursor\":\"pointingHand\"},\n"),
            std::string::npos)
      << text;
  const Json file = finish();
  ASSERT_EQ(file["events"].size(), 4u);
  // The poll sees the held button too and writes the press again, where the
  // pointer is now; the move to that place is then no move at all.
  EXPECT_EQ(file["events"][3],
            (Json{{"timestamp", 1.734}, {"x", 0.75}, {"y", 0.25}, {"type", "down"}, {"button", "left"}}));
  EXPECT_EQ(file["meta"]["startTime"], "2026-12-16T14:00:00.500Z");
}

TEST_F(CursorTrackerTest, MovesBelowTheThresholdAreSkipped) {
  start({0, 0, 1000, 1000});
  tracker.syncWithVideoStart();
  struct Step {
    double x, y;
    bool written;
  };
  const Step steps[] = {{50.5, 50.5, false}, {50.99, 50, false}, {51.01, 50, true}, {51.01, 51.2, true}, {51.5, 51.5, false}};
  int expected = 1;  // the forced first move
  for (const auto& step : steps) {
    input->moveTo(step.x, step.y);
    poll();
    expected += step.written ? 1 : 0;
  }
  EXPECT_EQ(finish()["events"].size(), static_cast<std::size_t>(expected));
}

TEST_F(CursorTrackerTest, PausesAreLeftOutOfTimesAndAForcedMoveFollowsResume) {
  start();
  tracker.syncWithVideoStart();
  clock.advance(1);
  tracker.pause();
  clock.advance(5);
  input->moveTo(120, 80);
  poll();
  input->onButton({PointerInput::Button::right, true});
  tracker.resume();  // the pointer did not move since: still a forced move
  clock.advance(1);
  input->moveTo(10, 90);
  poll();
  tracker.pause();
  clock.advance(3);
  const Json file = finish();
  const Json& events = file["events"];
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1], (Json{{"timestamp", 1.0}, {"x", 0.6}, {"y", 0.8}, {"type", "move"}}));
  EXPECT_EQ(events[2]["timestamp"], 2.0);
  // Duration excludes both the finished and the running pause.
  EXPECT_EQ(file["meta"]["duration"], 2.0);
  EXPECT_EQ(file["meta"]["sampleRate"], 1);
}

TEST_F(CursorTrackerTest, PositionsOutsideTheRegionAreClamped) {
  start({100, 100, 200, 100});
  tracker.syncWithVideoStart();
  input->moveTo(20, 500);
  poll();
  input->moveTo(1000, -40);
  poll();
  const Json events = finish()["events"];
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1]["x"], 0.0);
  EXPECT_EQ(events[1]["y"], 1.0);
  EXPECT_EQ(events[2]["x"], 1.0);
  EXPECT_EQ(events[2]["y"], 0.0);
}

TEST_F(CursorTrackerTest, AGrownWindowIsMappedIntoItsLetterboxedImage) {
  input->window = RecordingRect{0, 0, 200, 100};
  start({0, 0, 200, 100}, 42);
  tracker.syncWithVideoStart();
  // The window doubled its width: its image is scaled to 200 x 50, centred at y = 25.
  input->window = RecordingRect{0, 0, 400, 100};
  input->moveTo(400, 0);
  poll();
  input->window.reset();  // unreadable bounds: the recorded bounds stand in
  input->moveTo(100, 0);
  poll();
  const Json events = finish()["events"];
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1]["x"], 1.0);
  EXPECT_EQ(events[1]["y"], 0.25);
  EXPECT_EQ(events[2]["x"], 0.5);
  EXPECT_EQ(events[2]["y"], 0.0);
}

// The button watch writes every press and release it reports; the poll
// writes each change of the buttons' state it reads. A press both see is
// written twice.
TEST_F(CursorTrackerTest, TheWatchAndThePollEachWritePresses) {
  const auto setLeft = [this](bool down) {
    std::lock_guard lock(input->mutex);
    input->position.leftDown = down;
  };
  const auto kinds = [this] {
    std::vector<std::string> out;
    const Json file = finish();
    for (const auto& event : file["events"]) {
      out.push_back(event["type"].get<std::string>() + event.value("button", std::string()));
    }
    return out;
  };
  using Steps = std::vector<std::string>;
  struct Case {
    const char* name;
    Steps steps;  // "watch+"/"watch-": the watch reports a left press/release; "poll+"/"poll-": a poll sees it
    Steps expected;
  };
  const Case cases[] = {
      {"watch first", {"watch+", "poll+", "watch-", "poll-"}, {"move", "downleft", "downleft", "upleft", "upleft"}},
      {"poll first", {"poll+", "watch+", "poll-", "watch-"}, {"move", "downleft", "downleft", "upleft", "upleft"}},
      {"a click between two polls", {"watch+", "watch-", "poll-"}, {"move", "downleft", "upleft"}},
      {"a press the watch does not report", {"poll+", "poll-"}, {"move", "downleft", "upleft"}},
      {"a double click the poll sees once", {"poll+", "watch+", "watch-", "watch+", "poll+", "watch-", "poll-"},
       {"move", "downleft", "downleft", "upleft", "downleft", "upleft", "upleft"}},
      {"a release whose press came before the recording", {"watch-", "poll-"}, {"move", "upleft"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setLeft(false);
    start();
    tracker.syncWithVideoStart();
    for (const std::string& step : c.steps) {
      const bool down = step.back() == '+';
      if (step.starts_with("watch")) {
        // The server's state changes before its event arrives. The polls the
        // tracker's own timer queued run only with the next "poll" step, so
        // each step sees the state as the case sets it.
        setLeft(down);
        input->onButton({PointerInput::Button::left, down});
      } else {
        setLeft(down);
        poll();
      }
    }
    EXPECT_EQ(kinds(), c.expected);
  }
}

TEST_F(CursorTrackerTest, ThePollAndTheWatchKeepTheTwoButtonsApart) {
  start();
  tracker.syncWithVideoStart();
  // As on the server, the state changes before each event. The polls the
  // tracker's own timer queued run only in poll().
  {
    std::lock_guard lock(input->mutex);
    input->position.rightDown = true;
  }
  input->onButton({PointerInput::Button::right, true});
  {
    std::lock_guard lock(input->mutex);
    input->position.leftDown = true;
  }
  poll();  // both buttons changed: the left one is read first
  input->onButton({PointerInput::Button::left, true});
  {
    std::lock_guard lock(input->mutex);
    input->position.rightDown = false;
  }
  input->onButton({PointerInput::Button::right, false});
  poll();  // only the right button changed
  std::vector<std::string> kinds;
  const Json file = finish();
  for (const auto& event : file["events"]) {
    kinds.push_back(event["type"].get<std::string>() + event.value("button", std::string()));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"move", "downright", "downleft", "downright", "downleft", "upright",
                                             "upright"}));
}

TEST_F(CursorTrackerTest, TheNextRecordingStartsAfresh) {
  start();
  tracker.syncWithVideoStart();
  input->moveTo(150, 50);
  poll();
  ASSERT_TRUE(tracker.stop());
  clock.advance(10);
  start({0, 0, 400, 300});
  const Json file = finish();
  EXPECT_EQ(file["recordingArea"], (Json{{"width", 400}, {"height", 300}}));
  EXPECT_TRUE(file["events"].empty());
  EXPECT_EQ(file["meta"]["startTime"], "2026-12-16T14:00:10.000Z");
}

TEST_F(CursorTrackerTest, WithoutAFileNothingIsReturned) {
  tracker.start({0, 0, 10, 10}, (tree / "missing" / "recording.mov").string(), std::nullopt);
  tracker.syncWithVideoStart();
  EXPECT_EQ(tracker.stop(), std::nullopt);
  CursorTracker neverStarted(input, clock, executor.executor());
  EXPECT_EQ(neverStarted.stop(), std::nullopt);
}

TEST(CursorTypeTest, WireNamesAndThemeNames) {
  for (int i = 0; i < 8; ++i) {
    const auto type = static_cast<CursorType>(i);
    EXPECT_EQ(cursorTypeFromWireName(wireName(type)), type);
  }
  EXPECT_EQ(cursorTypeFromWireName("IBeam"), std::nullopt);
  struct Case {
    const char* name;
    CursorType type;
  };
  for (const auto c : {Case{"left_ptr", CursorType::arrow}, Case{"hand2", CursorType::pointingHand},
                       Case{"pointer", CursorType::pointingHand}, Case{"grab", CursorType::openHand},
                       Case{"xterm", CursorType::iBeam}, Case{"crosshair", CursorType::crosshair},
                       Case{"sb_h_double_arrow", CursorType::resizeLeftRight}, Case{"watch", CursorType::arrow},
                       // Kinds that are never detected: a closed hand and an up-down resize.
                       Case{"closedhand", CursorType::arrow}, Case{"grabbing", CursorType::arrow},
                       Case{"sb_v_double_arrow", CursorType::arrow}, Case{"ns-resize", CursorType::arrow},
                       Case{"row-resize", CursorType::arrow},
                       Case{"", CursorType::arrow}}) {
    EXPECT_EQ(CursorTypeDetector::detectType(c.name), c.type) << c.name;
  }
}

}  // namespace
}  // namespace marvokel::daemon
