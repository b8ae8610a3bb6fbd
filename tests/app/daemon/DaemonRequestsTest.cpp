// The typed wrappers end to end against the scripted fake daemon: what they
// write, how they run, how they read and report.
#include "app/daemon/DaemonRequests.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/json/Json.h"
#include "support/Collector.h"
#include "support/FakeDaemon.h"

namespace marvokel::daemon {
namespace {

using json::Json;
using test::Collector;
using test::FakeDaemon;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

struct Client {
  explicit Client(std::chrono::milliseconds reply_timeout = kDaemonReplyTimeout) {
    DaemonClientOptions options;
    options.timings.reply_timeout = reply_timeout;
    options.timings.quit_grace = 50ms;
    options.diagnostics = [d = diagnostics](const std::string& line) { d->add(line); };
    client = DaemonClient::create(FakeDaemon::program(), std::move(options));
  }
  ~Client() { client->shutdown(); }

  std::shared_ptr<Collector<std::string>> diagnostics = std::make_shared<Collector<std::string>>();
  std::shared_ptr<DaemonClient> client;
};

Json paramsOf(const std::string& line) { return Json::parse(line).at("params"); }

TEST(DaemonRequests, CaptureAreaWritesOnlySetKeysAndFailsWithContextKeepingTheCode) {
  FakeDaemon fake("ready\nread\nfail 1 CAPTURE_FAILED Nothing to capture\nhang");
  Client c;
  CaptureAreaRequest request{{0, 0, 10, 10, 1.0, 0, 0, std::nullopt}, "/tmp/x.png", false, {}, {}};
  auto result = capture_area(*c.client, request);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "capture-area failed: Nothing to capture");
  ASSERT_NE(result.error().rpc_error(), nullptr);
  EXPECT_EQ(result.error().rpc_error()->code, "CAPTURE_FAILED");

  ASSERT_EQ(fake.received().size(), 1u);
  EXPECT_EQ(fake.received()[0],
            R"({"id":"req-1","module":"screenshot","method":"capture-area","params":{"x":0,"y":0,"width":10,)"
            R"("height":10,"scaleFactor":1.0,"displayOriginX":0,"displayOriginY":0,"path":"/tmp/x.png","cached":false}})");
}

TEST(DaemonRequests, WindowListNeverFailsButLogsWhy) {
  struct Case {
    std::string reply_line;
    std::vector<WindowInfo> windows;
    std::string diagnostic;  // empty: none expected
  };
  const std::vector<Case> cases = {
      {R"(reply 1 {"windows":[{"windowId":42,"title":"Doc"}]})", {{42, "Doc", "", 0, {}}}, ""},
      {R"(reply 1 {"windows":[{"title":"Doc"}]})", {},
       R"([window-selector] list failed: window entry: missing "windowId")"},
      {R"(reply 1 {"windows":[{"windowId":1.5}]})", {},
       R"([window-selector] list failed: window entry: "windowId" must be a signed 64-bit integer)"},
      {"fail 1 INTERNAL boom", {}, "[window-selector] list failed: boom"},
      // A duplicate key makes the whole line unreadable; the caller times out.
      {R"(raw 1 {"id":"{id}","success":true,"result":{"windows":[],"windows":[]}})", {},
       "[window-selector] list failed: Request timeout: window-selector.list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply_line);
    FakeDaemon fake("ready\nread\n" + c.reply_line + "\nhang");
    Client client(300ms);
    EXPECT_EQ(list_windows(*client.client), c.windows);
    auto lines = client.diagnostics->items();
    if (c.diagnostic.empty()) {
      EXPECT_TRUE(lines.empty());
    } else {
      EXPECT_EQ(lines.back(), c.diagnostic);
    }
    EXPECT_EQ(paramsOf(fake.received().at(0)), Json(nullptr));
  }
}

TEST(DaemonRequests, MediaDevicesAskForTheKindsInOrderAndReadTheLists) {
  FakeDaemon fake(R"(ready
read
reply 1 {"microphones":[{"id":"m","label":"Mic"}],"defaultMicrophoneId":"m"}
hang)");
  Client c;
  const MediaDeviceKind kinds[] = {MediaDeviceKind::Microphone, MediaDeviceKind::Camera};
  auto lists = list_media_devices(*c.client, kinds);
  ASSERT_TRUE(lists) << lists.error().text();
  EXPECT_EQ(*lists, (MediaDeviceLists{{{"m", "Mic"}}, {}, "m", std::nullopt}));
  EXPECT_EQ(fake.received().at(0),
            R"({"id":"req-1","module":"media-devices","method":"list","params":{"kinds":["microphone","camera"]}})");
}

TEST(DaemonRequests, FlagsPickTheMethod) {
  FakeDaemon fake("ready\nserve");
  Client c;
  ASSERT_TRUE(set_desktop_helper(*c.client, false));
  ASSERT_TRUE(set_desktop_helper(*c.client, true));
  ASSERT_TRUE(show_camera_preview_now(*c.client, Json{{"deviceId", "cam0"}, {"flipped", true}}));
  ASSERT_TRUE(hide_camera_preview_now(*c.client));
  auto pending = set_camera_content_protection(*c.client, true);
  ASSERT_TRUE(pending);
  ASSERT_TRUE(std::move(*pending).await_reply());

  auto sent = fake.received();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0], R"({"id":"req-1","module":"desktop-helper","method":"hide","params":null})");
  EXPECT_EQ(sent[1], R"({"id":"req-2","module":"desktop-helper","method":"show","params":null})");
  EXPECT_EQ(sent[2], R"({"id":"req-3","module":"camera-preview","method":"show","params":{"deviceId":"cam0","flipped":true}})");
  EXPECT_EQ(sent[3], R"({"id":"req-4","module":"camera-preview","method":"hide","params":null})");
  EXPECT_EQ(sent[4], R"({"id":"req-5","module":"camera-preview","method":"setContentProtection","params":{"enabled":true}})");
}

TEST(DaemonRequests, ScreenRecorderCallsAreDeferredAndStartIsRefused) {
  FakeDaemon fake("ready\nread 2\nreply 2 {\"ok\":2}\nreply 1 {\"duration\":4.5}\nhang");
  Client c;
  using Method = protocol::DaemonContract::ScreenRecorder::Method;
  auto stop = screen_recorder_call(*c.client, Method::stop, std::nullopt);
  auto mic = screen_recorder_call(*c.client, Method::setMicrophone, Json{{"enabled", true}, {"deviceId", "m"}});
  ASSERT_TRUE(stop);
  ASSERT_TRUE(mic);
  // Answered in the other order; each waiter gets its own reply.
  auto mic_reply = std::move(*mic).await_reply();
  auto stop_reply = std::move(*stop).await_reply();
  ASSERT_TRUE(mic_reply);
  ASSERT_TRUE(stop_reply);
  EXPECT_EQ(*mic_reply, Json({{"ok", 2}}));
  EXPECT_EQ(read_stop_reply(*stop_reply), (RecordingStopSummary{4.5, false}));
  EXPECT_THAT(fake.received(),
              ElementsAre(R"({"id":"req-1","module":"screen-recorder","method":"stop","params":null})",
                          R"({"id":"req-2","module":"screen-recorder","method":"setMicrophone","params":{"enabled":true,"deviceId":"m"}})"));

  EXPECT_FALSE(screen_recorder_call(*c.client, Method::start, Json::object()));
}

TEST(DaemonRequests, CancelScrollCaptureSendsNothingWhileNoDaemonRuns) {
  FakeDaemon fake("ready\nread\nfail 1 NO_SESSION No scroll capture is running\nhang");
  Client c;
  EXPECT_TRUE(cancel_scroll_capture(*c.client));
  EXPECT_TRUE(fake.starts().empty());

  ASSERT_TRUE(c.client->ensure_started());
  auto cancelled = cancel_scroll_capture(*c.client);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().text(), "No scroll capture is running");
  EXPECT_EQ(fake.received().at(0), R"({"id":"req-1","module":"scroll-capture","method":"cancel","params":null})");
}

TEST(DaemonRequests, DesktopWallpaperReadsEitherVariant) {
  FakeDaemon fake(R"(ready
read
reply 1 {"value":"/walls/a b.jpg","type":"path"}
read
reply 2 {"type":"video","value":"x"}
hang)");
  Client c;
  auto path = get_desktop_wallpaper(*c.client);
  ASSERT_TRUE(path) << path.error().text();
  EXPECT_EQ(*path, (DesktopWallpaperResult{DesktopWallpaperResult::Kind::Path, "/walls/a b.jpg"}));
  auto unknown = get_desktop_wallpaper(*c.client);
  ASSERT_FALSE(unknown);
  EXPECT_THAT(unknown.error().text(), ::testing::HasSubstr("\"video\""));
}

TEST(DaemonRequests, TooltipIsSentUnlessSupersededAndAHideNeverStartsTheDaemon) {
  FakeDaemon fake("ready\nserve");
  Client c;
  auto current = std::make_shared<std::atomic<std::uint64_t>>(2);
  TooltipRequest hide{std::nullopt, std::nullopt, 9, 1, false, current, c.client};
  recording_control_commands(hide);
  EXPECT_TRUE(fake.starts().empty());

  TooltipRequest stale{TooltipOwnerFrame{1, 2, 3, 4}, "Old", 9, 1, false, current, c.client};
  recording_control_commands(stale);
  EXPECT_TRUE(fake.starts().empty());

  TooltipRequest fresh{TooltipOwnerFrame{1, 2, 3, 4}, "Pause", 9, 2, true, current, c.client};
  recording_control_commands(fresh);
  recording_control_commands(hide);  // now the daemon runs, so the hide goes out
  EXPECT_THAT(fake.received(),
              ElementsAre(R"({"id":"req-1","module":"recording-control","method":"setTooltip","params":{"ownerId":9,)"
                          R"("sequence":2,"text":"Pause","dark":true,"ownerFrame":{"x":1.0,"y":2.0,"width":3.0,"height":4.0}}})",
                          R"({"id":"req-2","module":"recording-control","method":"setTooltip","params":{"ownerId":9,)"
                          R"("sequence":1,"text":null,"dark":false,"ownerFrame":null}})"));
  EXPECT_TRUE(c.diagnostics->items().empty());
}

TEST(DaemonRequests, TooltipThreadLogsItsFailure) {
  DaemonClientOptions options;
  auto diagnostics = std::make_shared<Collector<std::string>>();
  options.diagnostics = [diagnostics](const std::string& line) { diagnostics->add(line); };
  auto client = DaemonClient::create("/nonexistent/daemon", std::move(options));
  auto current = std::make_shared<std::atomic<std::uint64_t>>(1);
  send_tooltip(TooltipRequest{std::nullopt, "Hi", 1, 1, false, current, client});
  ASSERT_TRUE(diagnostics->waitFor([](const auto& lines) { return !lines.empty(); }));
  EXPECT_THAT(diagnostics->items()[0], ::testing::StartsWith("[tooltip] failed to spawn daemon: "));
  client->shutdown();
}

}  // namespace
}  // namespace marvokel::daemon
