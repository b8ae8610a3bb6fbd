// DaemonClient against the real marvokel-daemon, and against the scripted
// fake daemon for the failure paths. Time limits are shortened; nothing waits
// for a real back-off.
#include "app/daemon/DaemonClient.h"

#include <signal.h>

#include <algorithm>
#include <future>
#include <limits>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/json/Json.h"
#include "support/Collector.h"
#include "support/DaemonProcess.h"
#include "support/FakeDaemon.h"

namespace marvokel::daemon {
namespace {

using json::Json;
using test::Collector;
using test::FakeDaemon;
using namespace std::chrono_literals;

using Event = std::pair<std::string, Json>;

DaemonClientTimings fastTimings() {
  DaemonClientTimings t;
  t.restart_base_delay = 1ms;
  t.quit_grace = 50ms;
  return t;
}

// A client with its diagnostics and events collected; stopped at the end.
struct Harness {
  explicit Harness(std::filesystem::path program, DaemonClientTimings timings = fastTimings()) {
    DaemonClientOptions options;
    options.timings = timings;
    options.diagnostics = [d = diagnostics](const std::string& line) { d->add(line); };
    client = DaemonClient::create(std::move(program), std::move(options));
    subscription.emplace(client->subscribe([e = events](const std::string& name, const Json& data) {
      e->add({name, data});
    }));
  }
  ~Harness() { client->shutdown(); }

  std::size_t count(const std::string& name) const {
    auto all = events->items();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const Event& e) { return e.first == name; }));
  }
  bool waitForEvents(const std::string& name, std::size_t n) const {
    return events->waitFor([&](const std::vector<Event>& all) {
      return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const Event& e) {
               return e.first == name;
             })) >= n;
    });
  }
  bool waitForDiagnostic(const std::string& line, std::size_t n = 1) const {
    return diagnostics->waitFor([&](const std::vector<std::string>& all) {
      return static_cast<std::size_t>(std::count(all.begin(), all.end(), line)) >= n;
    });
  }

  std::shared_ptr<Collector<std::string>> diagnostics = std::make_shared<Collector<std::string>>();
  std::shared_ptr<Collector<Event>> events = std::make_shared<Collector<Event>>();
  std::shared_ptr<DaemonClient> client;
  std::optional<DaemonSubscription> subscription;
};

const DaemonRpcError* rpcOf(const DaemonResult<Json>& result) {
  return result ? nullptr : result.error().rpc_error();
}

// ---- the real daemon ----

TEST(DaemonClientWithRealDaemon, PingRoundTripsAndDaemonErrorsKeepTheirCode) {
  Harness h(test::builtProgram("marvokel-daemon"));
  auto pong = h.client->request("system", "ping");
  ASSERT_TRUE(pong) << pong.error().text();
  EXPECT_EQ(*pong, Json({{"pong", true}}));

  auto unknown = h.client->request("screenshot", "bogus");
  ASSERT_NE(rpcOf(unknown), nullptr);
  EXPECT_EQ(rpcOf(unknown)->code, "METHOD_NOT_FOUND");
  EXPECT_EQ(unknown.error().text(), "Unknown method: bogus");

  // The started daemon announced itself to listeners too.
  ASSERT_EQ(h.count("system:ready"), 1u);
  EXPECT_TRUE(h.events->items()[0].second.at("pid").is_number_integer());
}

TEST(DaemonClientWithRealDaemon, KilledDaemonFailsWaitingRequestsAndIsRestarted) {
  Harness h(test::builtProgram("marvokel-daemon"));
  ASSERT_TRUE(h.client->ensure_started());
  ASSERT_TRUE(h.waitForEvents("system:ready", 1));
  const pid_t first = h.events->items().at(0).second.at("pid").get<pid_t>();

  // Stopped, it cannot answer: the three requests stay waiting until the kill.
  ASSERT_EQ(::kill(first, SIGSTOP), 0);
  std::vector<PendingReply> waiting;
  for (int i = 0; i < 3; ++i) {
    auto pending = h.client->start_request("system", "ping");
    ASSERT_TRUE(pending) << pending.error().text();
    waiting.push_back(std::move(*pending));
  }
  ASSERT_EQ(::kill(first, SIGKILL), 0);

  for (auto& pending : waiting) {
    auto reply = std::move(pending).await_reply();
    ASSERT_NE(rpcOf(reply), nullptr);
    EXPECT_EQ(*rpcOf(reply), (DaemonRpcError{"DAEMON_UNAVAILABLE", "Daemon exited"}));
  }
  ASSERT_TRUE(h.waitForEvents("system:ready", 2));
  EXPECT_TRUE(h.waitForDiagnostic("[daemon] Restarting in 1ms (attempt 1)"));
  EXPECT_EQ(h.count("system:exit"), 1u);
  auto events = h.events->items();
  auto exit_at = std::find_if(events.begin(), events.end(), [](const Event& e) { return e.first == "system:exit"; });
  EXPECT_TRUE(exit_at->second.is_null());
  const Event& second_ready = events.back();
  EXPECT_NE(second_ready.second.at("pid").get<pid_t>(), first);

  auto pong = h.client->request("system", "ping");
  ASSERT_TRUE(pong) << pong.error().text();
  EXPECT_EQ(*pong, Json({{"pong", true}}));
}

TEST(DaemonClientWithRealDaemon, ShutdownStopsAnObedientDaemonWithoutRestart) {
  auto timings = fastTimings();
  timings.quit_grace = kDaemonQuitGrace;  // the real daemon's time to obey
  Harness h(test::builtProgram("marvokel-daemon"), timings);
  ASSERT_TRUE(h.client->ensure_started());
  ASSERT_TRUE(h.waitForEvents("system:ready", 1));
  const pid_t pid = h.events->items().at(0).second.at("pid").get<pid_t>();

  h.client->shutdown();
  EXPECT_TRUE(test::processGone(pid));
  // Told by the watchdog, which may finish just after shutdown has returned.
  ASSERT_TRUE(h.waitForEvents("system:exit", 1));
  EXPECT_EQ(h.count("system:exit"), 1u);
  EXPECT_EQ(h.count("system:ready"), 1u);
  for (const auto& line : h.diagnostics->items()) EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("Restart")));

  auto check = h.client->check_running();
  ASSERT_FALSE(check);
  EXPECT_EQ(check.error().text(), "Daemon is shutting down");
  auto late = h.client->request("system", "ping");
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().text(), "Daemon stdin write failed: Daemon stdin not writable");
}

// ---- the fake daemon ----

TEST(DaemonClientWithFakeDaemon, WritesExactRequestLinesAndTheQuitLine) {
  FakeDaemon fake("ready\nserve");
  Harness h(FakeDaemon::program());
  // No start before: the first request starts the daemon.
  ASSERT_TRUE(h.client->request("system", "ping"));
  auto echoed = h.client->request("screenshot", "capture-area", Json::parse(R"({"path":"/tmp/a b.png","x":1})"));
  ASSERT_TRUE(echoed);
  EXPECT_EQ(echoed->at("params").at("path"), "/tmp/a b.png");
  h.client->shutdown();

  EXPECT_THAT(fake.received(),
              ::testing::ElementsAre(R"({"id":"req-1","module":"system","method":"ping","params":null})",
                                     R"({"id":"req-2","module":"screenshot","method":"capture-area","params":{"path":"/tmp/a b.png","x":1}})",
                                     R"({"id":"quit","module":"system","method":"quit"})"));
  ASSERT_EQ(fake.starts().size(), 1u);
  EXPECT_TRUE(test::processGone(fake.starts()[0]));
}

TEST(DaemonClientWithFakeDaemon, NeverReadyTimesOutAndTheChildIsReaped) {
  FakeDaemon fake("line {\"event\":\"fake:started\"}\nhang");
  auto timings = fastTimings();
  timings.ready_timeout = 1s;
  Harness h(FakeDaemon::program(), timings);
  auto start = std::async(std::launch::async, [&] { return h.client->ensure_started(); });
  ASSERT_TRUE(h.waitForEvents("fake:started", 1));
  // Written at once while the start waits; failed with the start's own text.
  auto waiting = h.client->request("system", "ping");
  ASSERT_NE(rpcOf(waiting), nullptr) << waiting.error().text();
  EXPECT_EQ(*rpcOf(waiting), (DaemonRpcError{"DAEMON_UNAVAILABLE", "Daemon ready timeout"}));
  auto started = start.get();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().text(), "Daemon ready timeout");
  EXPECT_FALSE(started.error().is_exited_before_ready());
  EXPECT_FALSE(h.client->is_running());
  ASSERT_EQ(fake.starts().size(), 1u);
  EXPECT_TRUE(test::processGone(fake.starts()[0]));  // no zombie left behind
}

TEST(DaemonClientWithFakeDaemon, ExitBeforeReadyBacksOffUntilTheLimitThenARequestStartsItAgain) {
  FakeDaemon fake("exit 3");
  Harness h(FakeDaemon::program());
  auto started = h.client->ensure_started();
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().is_exited_before_ready());
  EXPECT_EQ(started.error().text(), "Daemon exited before ready");

  ASSERT_TRUE(h.waitForDiagnostic("[daemon] Max restart attempts reached"));
  ASSERT_TRUE(h.waitForDiagnostic("[daemon] restart failed: Daemon exited before ready", 5));
  std::vector<std::string> restarts;
  for (const auto& line : h.diagnostics->items())
    if (line.starts_with("[daemon] Restarting")) restarts.push_back(line);
  EXPECT_THAT(restarts, ::testing::ElementsAre("[daemon] Restarting in 1ms (attempt 1)",
                                               "[daemon] Restarting in 2ms (attempt 2)",
                                               "[daemon] Restarting in 4ms (attempt 3)",
                                               "[daemon] Restarting in 8ms (attempt 4)",
                                               "[daemon] Restarting in 16ms (attempt 5)"));
  EXPECT_EQ(fake.starts().size(), 6u);  // the first start and five restarts
  EXPECT_EQ(h.count("system:exit"), 6u);

  fake.setScript("ready\nserve");
  auto pong = h.client->request("system", "ping");
  ASSERT_TRUE(pong) << pong.error().text();
  EXPECT_EQ(fake.starts().size(), 7u);
}

TEST(DaemonClientWithFakeDaemon, ReadyDaemonThatCrashesIsRestartedAtTheFirstDelayEveryTime) {
  // Each start becomes ready, then dies at its first request.
  FakeDaemon fake("ready\nread\nexit 1");
  Harness h(FakeDaemon::program());
  ASSERT_TRUE(h.client->ensure_started());
  for (int round = 1; round <= 3; ++round) {
    auto reply = h.client->request("system", "ping");
    ASSERT_NE(rpcOf(reply), nullptr) << "round " << round;
    EXPECT_EQ(rpcOf(reply)->message, "Daemon exited");
    ASSERT_TRUE(h.waitForEvents("system:ready", static_cast<std::size_t>(round + 1)));
  }
  // Every successful start reset the count, so every restart was attempt 1.
  EXPECT_TRUE(h.waitForDiagnostic("[daemon] Restarting in 1ms (attempt 1)", 3));
  for (const auto& line : h.diagnostics->items()) EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("attempt 2")));
}

TEST(DaemonClientWithFakeDaemon, ReplyAfterTheTimeOutIsDropped) {
  FakeDaemon fake("ready\nread 2\nreply 1 {\"late\":true}\nreply 2 {\"second\":true}\nhang");
  auto timings = fastTimings();
  timings.reply_timeout = 200ms;
  Harness h(FakeDaemon::program(), timings);
  auto first = h.client->request("system", "ping");
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().text(), "Request timeout: system.ping");
  EXPECT_EQ(first.error().rpc_error(), nullptr);

  // The late answer to req-1 arrives first and must not be taken for req-2's.
  auto second = h.client->request("window-selector", "list");
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_EQ(*second, Json({{"second", true}}));
}

TEST(DaemonClientWithFakeDaemon, ShutdownDuringTheReadyWaitEndsTheStartAtOnce) {
  FakeDaemon fake("line {\"event\":\"fake:started\"}\nhang");
  auto timings = fastTimings();
  timings.ready_timeout = 60s;
  Harness h(FakeDaemon::program(), timings);
  auto start = std::async(std::launch::async, [&] { return h.client->ensure_started(); });
  ASSERT_TRUE(h.waitForEvents("fake:started", 1));
  auto waiting = h.client->start_request("system", "ping");
  ASSERT_TRUE(waiting) << waiting.error().text();

  const auto t0 = std::chrono::steady_clock::now();
  h.client->shutdown();
  ASSERT_EQ(start.wait_for(5s), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
  auto result = start.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "Daemon is shutting down");
  auto reply = std::move(*waiting).await_reply();
  ASSERT_NE(rpcOf(reply), nullptr);
  EXPECT_EQ(*rpcOf(reply), (DaemonRpcError{"DAEMON_UNAVAILABLE", "Daemon is shutting down"}));
  ASSERT_EQ(fake.starts().size(), 1u);
  EXPECT_TRUE(test::processGone(fake.starts()[0]));
}

TEST(DaemonClientWithFakeDaemon, ShutdownKillsADaemonThatIgnoresQuitAfterTheGracePeriod) {
  FakeDaemon fake("ready\nhang");
  auto timings = fastTimings();
  timings.quit_grace = kDaemonQuitGrace;
  Harness h(FakeDaemon::program(), timings);
  ASSERT_TRUE(h.client->ensure_started());
  auto waiting = h.client->start_request("system", "ping");
  ASSERT_TRUE(waiting);

  const auto t0 = std::chrono::steady_clock::now();
  h.client->shutdown();
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, kDaemonQuitGrace - 50ms);
  EXPECT_LT(took, kDaemonQuitGrace + 2s);
  ASSERT_EQ(fake.starts().size(), 1u);
  EXPECT_TRUE(test::processGone(fake.starts()[0]));
  EXPECT_EQ(fake.received().back(), R"({"id":"quit","module":"system","method":"quit"})");

  auto reply = std::move(*waiting).await_reply();
  ASSERT_NE(rpcOf(reply), nullptr);
  EXPECT_EQ(*rpcOf(reply), (DaemonRpcError{"DAEMON_UNAVAILABLE", "Daemon stopped"}));
}

TEST(DaemonClientWithFakeDaemon, ReaderSkipsBlankLinesLogsUnparsableOnesAndPassesEveryEventOn) {
  FakeDaemon fake(
      "ready\n"
      "line    \t\n"
      "line not json {\n"
      "line {\"event\":\"system:ready\",\"data\":{\"pid\":1}}\n"
      "line {\"event\":\"demo:tick\",\"data\":{\"n\":1}}\n"
      "line {\"event\":\"demo:bare\"}\n"
      "line {\"id\":\"nobody\",\"success\":true}\n"
      "serve");
  Harness h(FakeDaemon::program());
  ASSERT_TRUE(h.client->ensure_started());
  // The reader handles lines in order: once this reply is in, so are the lines before it.
  ASSERT_TRUE(h.client->request("system", "ping"));

  EXPECT_THAT(h.diagnostics->items(), ::testing::ElementsAre("[daemon] Failed to parse: not json {"));
  auto events = h.events->items();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1], Event("system:ready", Json({{"pid", 1}})));
  EXPECT_EQ(events[2], Event("demo:tick", Json({{"n", 1}})));
  EXPECT_EQ(events[3], Event("demo:bare", Json(nullptr)));
}

TEST(DaemonClientWithFakeDaemon, RepliesBecomeResultsOrDaemonErrors) {
  struct Case {
    std::string line;
    std::optional<Json> result;
    std::optional<DaemonRpcError> error;
  };
  const std::vector<Case> cases = {
      {R"({"id":"{id}","success":true,"result":{"a":[1,2]}})", Json::parse(R"({"a":[1,2]})"), {}},
      {R"({"id":"{id}","success":true})", Json(nullptr), {}},
      {R"({"id":"{id}","success":false,"error":{"code":"CAPTURE_FAILED","message":"no"}})", {},
       DaemonRpcError{"CAPTURE_FAILED", "no"}},
      {R"({"id":"{id}","success":false})", {}, DaemonRpcError{"UNKNOWN", "Unknown error"}},
      {R"({"id":"{id}","success":"true","result":1})", {}, DaemonRpcError{"UNKNOWN", "Unknown error"}},
      {R"({"id":"{id}","success":false,"error":{"code":7,"message":"m"}})", {}, DaemonRpcError{"UNKNOWN", "m"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    FakeDaemon fake("ready\nread\nraw 1 " + c.line + "\nhang");
    Harness h(FakeDaemon::program());
    auto reply = h.client->request("ocr", "recognize");
    if (c.result) {
      ASSERT_TRUE(reply) << reply.error().text();
      EXPECT_EQ(*reply, *c.result);
    } else {
      ASSERT_NE(rpcOf(reply), nullptr);
      EXPECT_EQ(*rpcOf(reply), *c.error);
      EXPECT_EQ(reply.error().text(), c.error->message);
    }
  }
}

TEST(DaemonClientWithFakeDaemon, DroppedSubscriptionHearsNothingMore) {
  FakeDaemon fake("ready\nread\nline {\"event\":\"demo:x\"}\nreply 1 {}\nhang");
  Harness h(FakeDaemon::program());
  auto other = std::make_shared<Collector<std::string>>();
  std::optional<DaemonSubscription> dropped =
      h.client->subscribe([other](const std::string& name, const Json&) { other->add(name); });
  ASSERT_TRUE(h.client->ensure_started());
  ASSERT_TRUE(other->waitFor([](const auto& names) { return !names.empty(); }));
  dropped.reset();
  ASSERT_TRUE(h.client->request("system", "ping"));

  EXPECT_THAT(other->items(), ::testing::ElementsAre("system:ready"));
  EXPECT_EQ(h.count("demo:x"), 1u);
}

TEST(DaemonClientWithFakeDaemon, ARequestDuringTheReadyWaitIsWrittenAtOnce) {
  // This daemon announces readiness only after it has read a request.
  FakeDaemon fake("line {\"event\":\"fake:started\"}\nread\nready\nreply 1 {\"early\":true}\nhang");
  auto timings = fastTimings();
  timings.ready_timeout = 60s;
  Harness h(FakeDaemon::program(), timings);
  auto start = std::async(std::launch::async, [&] { return h.client->ensure_started(); });
  ASSERT_TRUE(h.waitForEvents("fake:started", 1));

  auto reply = h.client->request("ocr", "recognize");
  ASSERT_TRUE(reply) << reply.error().text();
  EXPECT_EQ(*reply, Json({{"early", true}}));
  ASSERT_EQ(start.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(start.get());
}

TEST(DaemonClientWithFakeDaemon, UnwritableParamsFailBeforeAnythingStarts) {
  FakeDaemon fake("ready\nserve");
  Harness h(FakeDaemon::program());
  auto sent = h.client->send_request("ocr", "recognize", Json{{"x", std::numeric_limits<double>::quiet_NaN()}});
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().text(), "Request params cannot be encoded: a number is not finite");
  EXPECT_TRUE(fake.starts().empty());
}

TEST(DaemonClientWithFakeDaemon, SpawnFailureIsReportedAndNothingRuns) {
  Harness h("/nonexistent/marvokel-daemon");
  auto started = h.client->ensure_started();
  ASSERT_FALSE(started);
  EXPECT_THAT(started.error().text(), ::testing::StartsWith("failed to spawn daemon: "));
  EXPECT_FALSE(h.client->is_running());
  EXPECT_FALSE(h.client->start_logged());
  EXPECT_THAT(h.diagnostics->items().back(), ::testing::StartsWith("[daemon] failed to start: failed to spawn daemon: "));
}

}  // namespace
}  // namespace marvokel::daemon
