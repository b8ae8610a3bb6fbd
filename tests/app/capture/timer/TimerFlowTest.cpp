// The timer capture through the coordinator against the scripted fake
// daemon: a completed countdown becomes an ordinary area screenshot of the
// same selection; an overlay session that ends during the countdown
// captures nothing.
#include <gtest/gtest.h>

#include "app/capture/CaptureFixture.h"
#include "app/capture/SessionState.h"
#include "app/capture/timer/TimerCapture.h"
#include "app/capture/timer/TimerFlag.h"
#include "app/theme/Palette.h"
#include "app/theme/Theme.h"
#include "support/LoggedErrors.h"

namespace marvokel::capture {
namespace {

using json::Json;
using test_support::CaptureFixture;
using test_support::Toast;
using Lines = std::vector<std::string>;
using marvokel::test::run_until;

CaptureRequest timer_selection(const state::AppContext& context) {
  CaptureRequest request;
  request.area = {100, 120, 200, 80, 1.0, 0, 0, std::nullopt};
  request.purpose = OverlayPurpose::Timer;
  request.excluded_window_ids = {0x600001};
  request.session_number = session_number(context);
  return request;
}

using test_support::params_of;

class TimerFlow : public ::testing::Test {
 protected:
  void SetUp() override { clear_timer_capture(); }
  void TearDown() override { clear_timer_capture(); }
};

TEST_F(TimerFlow, ACompletedCountdownEndsTheSessionAndCapturesTheSameAreaAsAScreenshot) {
  CaptureFixture f(R"(ready
read
reply 1 {"visible":true}
line {"event":"timer-control:completed"}
read
reply 2 {"visible":false}
read
fail 3 CAPTURE_FAILED Display is gone
hang)");
  f.coordinator().handle_selection(timer_selection(f.context));
  EXPECT_TRUE(timer_capture_active());
  EXPECT_TRUE(f.context.overlay_session.pending_completion.has_value());

  ASSERT_TRUE(run_until([&] { return !f.recorded->toast_list().empty(); }));
  // The screenshot flow ran and reported its own failure.
  EXPECT_EQ(f.recorded->toast_list(), (std::vector<Toast>{{"Capture Failed", "capture-area failed: Display is gone"}}));
  EXPECT_EQ(f.methods(), (Lines{"timer-control show", "timer-control hide", "screenshot capture-area"}));
  // The timer ended the overlay session.
  EXPECT_EQ(session_number(f.context), 1u);
  EXPECT_FALSE(timer_capture_active());
  EXPECT_FALSE(f.context.overlay_session.pending_completion.has_value());

  // Centred above the selection, kept 20 points below the display's top.
  const theme::Palette palette = theme::current_palette(f.context.theme);
  EXPECT_EQ(params_of(f, 1), Json({{"x", 130},
                                   {"y", 48},
                                   {"duration", 5},
                                   {"color", coordinator::color_hex(palette[theme::Palette::kAccent].to_rgba())},
                                   {"foregroundColor",
                                    coordinator::color_hex(palette[theme::Palette::kOnAccent].to_rgba())}}));
  const Json capture = params_of(f, 3);
  EXPECT_EQ(capture.at("x"), 100);
  EXPECT_EQ(capture.at("y"), 120);
  EXPECT_EQ(capture.at("width"), 200);
  EXPECT_EQ(capture.at("height"), 80);
  EXPECT_EQ(capture.at("cached"), false);
  EXPECT_EQ(capture.at("excludedWindowIds"), Json::array({0x600001}));
}

TEST_F(TimerFlow, AnOverlaySessionEndingDuringTheCountdownCapturesNothing) {
  CaptureFixture f("ready\nread\nreply 1 {\"visible\":true}\nread\nreply 2 {\"visible\":false}\nhang");
  f.coordinator().handle_selection(timer_selection(f.context));
  ASSERT_TRUE(run_until([&] { return f.fake.received().size() == 1; }));

  // Another capture takes the session's windows.
  advance_session_number(f.context);
  ASSERT_TRUE(run_until([&] { return !timer_capture_active(); }));
  EXPECT_EQ(f.methods(), (Lines{"timer-control show", "timer-control hide"}));
  // Only the other capture moved the session on.
  EXPECT_EQ(session_number(f.context), 1u);
  EXPECT_TRUE(f.recorded->toast_list().empty());
}

TEST_F(TimerFlow, ASecondTimerSelectionIsRefusedAndEndsItsSession) {
  test::AllowLoggedErrors expected_errors;
  CaptureFixture f("ready\nread\nhang");
  f.coordinator().handle_selection(timer_selection(f.context));
  ASSERT_TRUE(run_until([&] { return f.fake.received().size() == 1; }));

  f.coordinator().handle_selection(timer_selection(f.context));
  EXPECT_EQ(f.recorded->toast_list(),
            (std::vector<Toast>{{"Timer Capture Failed", "Another timer capture is still finishing"}}));
  // The refused selection's session ended.
  EXPECT_EQ(session_number(f.context), 1u);
  EXPECT_TRUE(timer_capture_active());
}

}  // namespace
}  // namespace marvokel::capture
