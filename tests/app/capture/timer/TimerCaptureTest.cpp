// The timer capture's flow against the scripted fake daemon: the show and
// hide requests, how the countdown ends, the single-flight refusal and the
// stale session. The countdown limit is shortened; nothing waits real seconds.
#include "app/capture/timer/TimerCapture.h"

#include <algorithm>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/capture/timer/TimerFlag.h"
#include "app/daemon/DaemonClient.h"
#include "common/json/Json.h"
#include "support/Collector.h"
#include "support/FakeDaemon.h"
#include "support/QtApp.h"
#include "support/QtWait.h"

namespace marvokel::capture {
namespace {

using json::Json;
using test::Collector;
using test::FakeDaemon;
using test::run_until;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

constexpr std::uint64_t kSession = 7;

struct TimerClient {
  TimerClient() {
    daemon::DaemonClientOptions options;
    options.timings.ready_timeout = 5s;
    options.timings.quit_grace = 50ms;
    options.timings.max_restart_attempts = 0;
    options.diagnostics = [d = diagnostics](const std::string& line) { d->add(line); };
    client = daemon::DaemonClient::create(FakeDaemon::program(), std::move(options));
  }
  ~TimerClient() { client->shutdown(); }

  std::shared_ptr<Collector<std::string>> diagnostics = std::make_shared<Collector<std::string>>();
  std::shared_ptr<daemon::DaemonClient> client;
};

// Stands in for the overlay session and the coordinator; records each port call.
struct Surroundings {
  std::vector<std::string> calls;
  bool current = true;
  std::optional<CountdownSender> pending_completion;

  TimerPorts ports() {
    return {
        .session_current = [this](std::uint64_t n) { return current && n == kSession; },
        .store_pending_completion = [this](CountdownSender s) { pending_completion = std::move(s); },
        .finish_timer_session =
            [this](std::uint64_t n) {
              calls.push_back("finish " + std::to_string(n));
              const bool was = current && n == kSession;
              if (was) pending_completion.reset();
              current = false;
              return was;
            },
        .notify = [this](std::string_view t, std::string_view b) { calls.push_back(fmt::format("notify {} / {}", t, b)); },
        .capture = [this] { calls.push_back("capture"); },
        .give_back = [this] { calls.push_back("give back"); },
    };
  }

  bool ended() const {
    return !calls.empty() && (calls.back() == "capture" || calls.back() == "give back");
  }
};

class TimerCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::qt_app();
    clear_timer_capture();
  }
  void TearDown() override { clear_timer_capture(); }

  TimerStart start(std::shared_ptr<daemon::DaemonClient> client, std::chrono::milliseconds limit = 10s) {
    return {.area = {100, 200, 400, 300, 2.0, 0, 0, 11},
            .session_number = kSession,
            .visible_frame = IntRect{0, 25, 1440, 875},
            .colors = {"#ff8000", "#ffffff"},
            .client = std::move(client),
            .context = &context,
            .countdown_limit = limit};
  }

  QObject context;
};

constexpr const char* kShowLine =
    R"({"id":"req-1","module":"timer-control","method":"show","params":)"
    R"({"x":230,"y":128,"duration":5,"color":"#ff8000","foregroundColor":"#ffffff"}})";

TEST_F(TimerCaptureTest, CompletedCountdownHidesTheControlEndsTheSessionAndCapturesTheArea) {
  FakeDaemon fake(R"(ready
read
reply 1 {"visible":true}
line {"event":"timer-control:completed"}
read
reply 2 {"visible":false}
hang)");
  TimerClient c;
  Surroundings s;
  hand_over_timer(start(c.client), s.ports());
  EXPECT_TRUE(timer_capture_active());
  EXPECT_TRUE(s.pending_completion.has_value());

  ASSERT_TRUE(run_until([&] { return s.ended(); }));
  EXPECT_THAT(s.calls, ElementsAre("finish 7", "capture"));
  EXPECT_FALSE(timer_capture_active());
  EXPECT_THAT(fake.received(),
              ElementsAre(kShowLine, R"({"id":"req-2","module":"timer-control","method":"hide","params":null})"));
  EXPECT_TRUE(c.diagnostics->items().empty());
}

TEST_F(TimerCaptureTest, EveryOtherEndOfTheCountdownHidesTheControlAndCapturesNothing) {
  struct Case {
    const char* name;
    std::string event_step;  // what the fake does after answering "show"
    bool end_session;        // the overlay session ends during the countdown
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"cancel on the control", R"(line {"event":"timer-control:cancel"})", false, {"finish 7", "give back"}},
      {"unrelated events are ignored until the limit",
       R"(line {"event":"recording-control:tick"})", false, {"finish 7", "give back"}},
      {"no event before the limit", "", false, {"finish 7", "give back"}},
      // Another capture ended the session: false arrives through the pending completion.
      {"session ended", "", true, {"finish 7", "give back"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string event = c.event_step.empty() ? "" : c.event_step + "\n";
    FakeDaemon fake("ready\nread\nreply 1 {\"visible\":true}\n" + event + "read\nreply 2 {\"visible\":false}\nhang");
    TimerClient client;
    Surroundings s;
    // The ending cases use the limit; the session end must come first.
    hand_over_timer(start(client.client, c.end_session ? 60s : 300ms), s.ports());
    if (c.end_session) {
      ASSERT_TRUE(run_until([&] { return fake.received().size() == 1; }));
      s.current = false;
      s.pending_completion->send(false);
      s.pending_completion.reset();
    }
    ASSERT_TRUE(run_until([&] { return s.ended(); }));
    EXPECT_EQ(s.calls, c.calls);
    EXPECT_FALSE(timer_capture_active());
    ASSERT_EQ(fake.received().size(), 2u);
    EXPECT_EQ(fake.received()[1], R"({"id":"req-2","module":"timer-control","method":"hide","params":null})");
  }
}

TEST_F(TimerCaptureTest, DaemonExitDuringTheCountdownCountsAsCancelled) {
  FakeDaemon fake("ready\nread\nreply 1 {\"visible\":true}\nexit 3");
  TimerClient c;
  Surroundings s;
  hand_over_timer(start(c.client), s.ports());
  ASSERT_TRUE(run_until([&] { return s.ended(); }));
  // The exit may also be seen before the show's answer (the control then
  // counts as not shown); either way nothing is captured.
  EXPECT_EQ(s.calls.front(), "finish 7");
  EXPECT_EQ(s.calls.back(), "give back");
  EXPECT_EQ(std::ranges::count(s.calls, std::string("capture")), 0);
  EXPECT_FALSE(timer_capture_active());
  // The daemon is gone, so no hide is sent.
  EXPECT_THAT(fake.receivedMethods(), ElementsAre("timer-control show"));
}

TEST_F(TimerCaptureTest, AControlThatCannotBeShownIsReportedWhileTheSessionIsCurrent) {
  for (bool current : {true, false}) {
    SCOPED_TRACE(current);
    FakeDaemon fake("ready\nread\nfail 1 INVALID_PARAMS show requires position, duration, and theme colors\nhang");
    TimerClient c;
    Surroundings s;
    hand_over_timer(start(c.client), s.ports());
    s.current = current;
    ASSERT_TRUE(run_until([&] { return s.ended(); }));
    if (current)
      EXPECT_THAT(s.calls, ElementsAre("finish 7", "notify Timer Capture Failed / The countdown control could not be started",
                                       "give back"));
    else
      EXPECT_THAT(s.calls, ElementsAre("finish 7", "give back"));
    EXPECT_FALSE(timer_capture_active());
    EXPECT_THAT(c.diagnostics->items(),
                ElementsAre("[timer] failed to show control: show requires position, duration, and theme colors"));
    EXPECT_THAT(fake.receivedMethods(), ElementsAre("timer-control show"));
  }
}

TEST_F(TimerCaptureTest, ASecondTimerCaptureIsRefusedWhileOneRuns) {
  FakeDaemon fake("ready\nhang");
  TimerClient c;
  for (bool current : {true, false}) {
    SCOPED_TRACE(current);
    ASSERT_TRUE(claim_timer_capture());
    Surroundings s;
    s.current = current;
    hand_over_timer(start(c.client), s.ports());
    if (current)
      EXPECT_THAT(s.calls, ElementsAre("finish 7", "notify Timer Capture Failed / Another timer capture is still finishing",
                                       "give back"));
    else
      EXPECT_THAT(s.calls, ElementsAre("finish 7", "give back"));
    // The running one keeps its flag.
    EXPECT_TRUE(timer_capture_active());
    EXPECT_FALSE(s.pending_completion);
    clear_timer_capture();
  }
  EXPECT_TRUE(fake.received().empty());
}

TEST_F(TimerCaptureTest, ASessionThatMovedOnBeforeTheHandOverIsDroppedAndFreesTheFlag) {
  FakeDaemon fake("ready\nhang");
  TimerClient c;
  Surroundings s;
  s.current = false;
  hand_over_timer(start(c.client), s.ports());
  EXPECT_THAT(s.calls, ElementsAre("give back"));
  EXPECT_FALSE(timer_capture_active());
  EXPECT_FALSE(s.pending_completion);

  Surroundings without_number;
  TimerStart no_number = start(c.client);
  no_number.session_number.reset();
  hand_over_timer(std::move(no_number), without_number.ports());
  EXPECT_THAT(without_number.calls, ElementsAre("give back"));
  EXPECT_FALSE(timer_capture_active());
  EXPECT_TRUE(fake.received().empty());
}

}  // namespace
}  // namespace marvokel::capture
