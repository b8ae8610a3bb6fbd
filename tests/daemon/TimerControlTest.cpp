#include "daemon/timer/TimerControlModule.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include "support/RecordingLineWriter.h"
#include "support/TestDesktop.h"

namespace marvokel::daemon {
namespace {

using json::Json;
using namespace std::chrono_literals;

// A tenth of the real second keeps these tests short; the daemon test checks real seconds.
// Long enough that a loaded machine answers a request well within one tick.
constexpr auto kTick = 400ms;

const Json kCompleted{{"event", "timer-control:completed"}};
const Json kCancel{{"event", "timer-control:cancel"}};

protocol::Params showParams(Json x, Json y, Json duration, Json color = "#3366FF", Json foreground = "#FFFFFF") {
  protocol::Params p{{"x", x}, {"y", y}, {"duration", duration}, {"color", color}, {"foregroundColor", foreground}};
  return p;
}

void sendMouse(QWidget& target, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
  QMouseEvent event(type, at, target.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &event);
}

class TimerControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureApplication(); }

  std::vector<Json> lines() const {
    std::vector<Json> parsed;
    for (const auto& line : out.lines()) parsed.push_back(Json::parse(line));
    return parsed;
  }
  // Sends a request and waits for its answer, which comes from a later turn of the event loop.
  Json call(const std::string& method, const std::optional<protocol::Params>& params) {
    out.clear();
    module.handle(method, params, "t");
    EXPECT_TRUE(out.lines().empty()) << "answered in the request's own turn";
    EXPECT_TRUE(test::waitUntil([&] { return !out.lines().empty(); }));
    return lines().front();
  }
  Json show(int x, int y, Json duration) { return call("show", showParams(x, y, duration)); }
  // Waits until `count` lines have been written after the answer.
  bool waitForLines(std::size_t count, std::chrono::milliseconds wait = 3s) {
    return test::waitUntil([&] { return out.lines().size() >= count; }, wait);
  }

  test::RecordingLineWriter out;
  TimerControlModule module{out, kTick};
};

const Json kVisible{{"id", "t"}, {"success", true}, {"result", {{"visible", true}}}};
const Json kHidden{{"id", "t"}, {"success", true}, {"result", {{"visible", false}}}};

TEST_F(TimerControlTest, CountsDownEachTickThenRemovesThePanelAndReportsCompletion) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(show(220, 160, 3), kVisible);
  ASSERT_NE(module.panel(), nullptr);
  EXPECT_TRUE(module.panel()->isVisible());
  // The window manager's first word on a new window may still be its frame's origin.
  QPointer<FloatingPanel> panel = module.panel();
  EXPECT_TRUE(test::waitUntil([&] { return panel && panel->geometry() == QRect(220, 160, 140, 52); }, kTick / 2))
      << (panel ? panel->geometry().x() : -1);
  EXPECT_EQ(module.panel()->config().cornerRadius, 10);
  EXPECT_TRUE(module.panel()->config().escapeToClose);
  EXPECT_EQ(module.timerButton()->accentColor(), QColor(0x33, 0x66, 0xFF));

  std::vector<int> shown;
  ASSERT_TRUE(test::waitUntil([&] {
    if (module.timerButton() != nullptr && (shown.empty() || shown.back() != module.timerButton()->remainingSeconds())) {
      shown.push_back(module.timerButton()->remainingSeconds());
    }
    return out.lines().size() == 2;
  }));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Each tick shows the time really left, so a loop that stalls for a whole tick on a loaded
  // machine skips a number; the countdown still starts at 3, only falls and ends at 1.
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), 3);
  EXPECT_EQ(shown.back(), 1);
  EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()) && std::adjacent_find(shown.begin(), shown.end()) == shown.end())
      << ::testing::PrintToString(shown);
  EXPECT_EQ(lines()[1], kCompleted);
  EXPECT_GE(elapsed, 3 * kTick);
  EXPECT_LT(elapsed, 3 * kTick + 500ms);  // loose: the daemon test holds real seconds to 0.3 s
  EXPECT_EQ(module.panel(), nullptr);
  EXPECT_FALSE(module.isCounting());
}

TEST_F(TimerControlTest, ShortAndFractionalDurations) {
  struct Case {
    Json duration;
    int seconds;
  };
  for (const Case& c : std::vector<Case>{{0, 1}, {1, 1}, {2.9, 2}, {4, 4}}) {
    EXPECT_EQ(show(100, 100, c.duration), kVisible) << c.duration;
    EXPECT_EQ(module.timerButton()->remainingSeconds(), c.seconds) << c.duration;
    EXPECT_EQ(call("hide", std::nullopt), kHidden);
  }
}

TEST_F(TimerControlTest, ClickReleasedOnTheButtonCancelsOnceAndDraggingOffDoesNot) {
  EXPECT_EQ(show(300, 200, 30), kVisible);
  TimerButton& button = *module.timerButton();
  const QPointF inside(70, 26);

  sendMouse(button, QEvent::MouseButtonPress, inside, Qt::LeftButton);
  EXPECT_TRUE(button.isPressed());
  EXPECT_EQ(button.labelText(), "Cancel");
  sendMouse(button, QEvent::MouseMove, QPointF(400, 26), Qt::LeftButton);
  EXPECT_FALSE(button.isHovered());
  EXPECT_EQ(button.labelText(), "30");
  sendMouse(button, QEvent::MouseButtonRelease, QPointF(400, 26), Qt::NoButton);
  EXPECT_EQ(out.lines().size(), 1u);  // released outside: nothing
  EXPECT_TRUE(module.isCounting());
  ASSERT_NE(module.panel(), nullptr);

  sendMouse(button, QEvent::MouseButtonPress, inside, Qt::LeftButton);
  sendMouse(button, QEvent::MouseButtonRelease, inside, Qt::NoButton);
  ASSERT_EQ(out.lines().size(), 2u);
  EXPECT_EQ(lines()[1], kCancel);
  EXPECT_EQ(module.panel(), nullptr);
  EXPECT_FALSE(module.isCounting());
  // The panel goes in a later turn; nothing else follows, no completion either.
  EXPECT_FALSE(waitForLines(3, 5 * kTick));
}

TEST_F(TimerControlTest, EscapeInThePanelCancels) {
  EXPECT_EQ(show(300, 200, 30), kVisible);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(module.panel(), &escape);
  ASSERT_EQ(out.lines().size(), 2u);
  EXPECT_EQ(lines()[1], kCancel);
  EXPECT_EQ(module.panel(), nullptr);
  EXPECT_FALSE(waitForLines(3, 5 * kTick));
}

TEST_F(TimerControlTest, HideRemovesThePanelWithoutAnEvent) {
  EXPECT_EQ(call("hide", std::nullopt), kHidden);  // nothing shown: the same answer
  EXPECT_EQ(show(300, 200, 2), kVisible);
  QPointer<FloatingPanel> panel = module.panel();
  EXPECT_EQ(call("hide", protocol::Params{{"ignored", Json(true)}}), kHidden);
  EXPECT_EQ(module.panel(), nullptr);
  EXPECT_TRUE(test::waitUntil([&] { return panel.isNull(); }));
  EXPECT_FALSE(waitForLines(2, 4 * kTick));  // no tick, no completion
}

TEST_F(TimerControlTest, ShowingAgainMovesTheOnePanelAndRestartsTheCountdown) {
  EXPECT_EQ(show(100, 120, 30), kVisible);
  FloatingPanel* first = module.panel();
  TimerButton* button = module.timerButton();
  EXPECT_EQ(call("show", showParams(400, 300, 2, "#112233", "#EEDDCC")), kVisible);
  EXPECT_EQ(module.panel(), first);
  EXPECT_EQ(module.timerButton(), button);
  // The new countdown is two ticks long and may already be ending on a loaded machine (taking
  // the panel and its button along), so it is read through guards: restarted, not 30 - ticks.
  QPointer<TimerButton> restarted = button;
  QPointer<FloatingPanel> panel = first;
  ASSERT_TRUE(restarted);
  EXPECT_GE(restarted->remainingSeconds(), 1);
  EXPECT_LE(restarted->remainingSeconds(), 2);
  EXPECT_EQ(restarted->accentColor(), QColor(0x11, 0x22, 0x33));
  EXPECT_EQ(restarted->foregroundColor(), QColor(0xEE, 0xDD, 0xCC));
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->geometry().topLeft(), QPoint(400, 300));
  ASSERT_TRUE(waitForLines(2));
  EXPECT_EQ(lines()[1], kCompleted);
  EXPECT_FALSE(waitForLines(3, 5 * kTick));  // the replaced countdown ended silently
}

TEST_F(TimerControlTest, MissingOrUnusableParametersChangeNothing) {
  const Json invalid{{"id", "t"},
                     {"success", false},
                     {"error", {{"code", "INVALID_PARAMS"}, {"message", "show requires position, duration, and theme colors"}}}};
  auto without = [](const char* key) {
    auto p = showParams(10, 10, 3);
    p.erase(key);
    return p;
  };
  const std::vector<std::pair<const char*, std::optional<protocol::Params>>> cases{
      {"no parameters", std::nullopt},
      {"no x", without("x")},
      {"no duration", without("duration")},
      {"no foreground", without("foregroundColor")},
      {"y as text", showParams(10, "10", 3)},
      {"colour name", showParams(10, 10, 3, "red")},
      {"three digits", showParams(10, 10, 3, "#abc")},
      {"colour not a string", showParams(10, 10, 3, "#3366FF", 0xFFFFFF)},
      {"duration out of range", showParams(10, 10, 1e300)},
  };
  for (const auto& [what, params] : cases) {
    out.clear();
    module.handle("show", params, "t");
    ASSERT_EQ(out.lines().size(), 1u) << what;
    EXPECT_EQ(Json::parse(out.lines()[0]), invalid) << what;
  }
  EXPECT_FALSE(test::waitUntil([&] { return module.panel() != nullptr; }, 3 * kTick));
}

TEST_F(TimerControlTest, ButtonLooksAndSpeaksAsItCounts) {
  TimerButton button(2, QColor(200, 100, 50), Qt::white);
  EXPECT_EQ(button.size(), QSize(140, 52));
  EXPECT_EQ(button.labelText(), "2");
  EXPECT_EQ(button.accessibilityValue(), "2 seconds remaining");
  button.setRemainingSeconds(1);
  EXPECT_EQ(button.accessibilityValue(), "1 second remaining");
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Button);
  EXPECT_EQ(accessible->text(QAccessible::Name), "Cancel screenshot countdown");
  EXPECT_EQ(accessible->text(QAccessible::Value), "1 second remaining");
  EXPECT_EQ(accessible->childCount(), 0);

  EXPECT_FALSE(button.accessibilityPerformPress());  // no callback yet
  int cancels = 0;
  button.setOnCancel([&] { ++cancels; });
  accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(cancels, 1);

  const auto normal = timerGradientColors(QColor(200, 100, 50), false);
  EXPECT_EQ(normal[0], QColor(200, 100, 50));
  EXPECT_EQ(normal[1].rgb(), QColor(176, 88, 44).rgb());  // 12 % toward black
  EXPECT_EQ(normal[2], QColor(200, 100, 50));
  const auto pressed = timerGradientColors(QColor(200, 100, 50), true);
  EXPECT_EQ(pressed[0].rgb(), QColor(180, 90, 45).rgb());
  EXPECT_EQ(pressed[1].rgb(), QColor(160, 80, 40).rgb());
  EXPECT_EQ(pressed[2].rgb(), QColor(180, 90, 45).rgb());
}

}  // namespace
}  // namespace marvokel::daemon
