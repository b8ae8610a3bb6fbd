#include "daemon/recording/ScreenRecorderModule.h"

#include <gtest/gtest.h>

#include <deque>

#include "daemon/recording/ScreenRecorderParams.h"
#include "support/RecordingLineWriter.h"

namespace marvokel::daemon {
namespace {

using json::Json;
using protocol::Params;

// A recorder whose completions the test releases by hand (or at once).
class FakeRecorder final : public ScreenRecorderBackend {
 public:
  bool completeAtOnce = false;
  std::optional<RecorderFailure> startFailure;
  std::optional<RecorderFailure> stopFailure;
  std::optional<RecorderFailure> deviceFailure;
  RecordingResult result{"/rec/recording.mov", "/rec/cursor.json", std::nullopt, false, std::nullopt,
                         "/rec/system.m4a", std::nullopt, 4.25};
  RecorderState state = RecorderState::idle;
  double duration = 0;
  std::vector<std::string> calls;
  std::vector<std::uint64_t> startedSessions;
  std::deque<std::function<void()>> pending;

  void start(RecordingConfig config, std::uint64_t sessionId, RecorderDone done) override {
    calls.push_back("start " + config.outputPath);
    startedSessions.push_back(sessionId);
    run([this, done] {
      if (!startFailure) state = RecorderState::recording;
      done(startFailure);
    });
  }
  void stop(RecorderStopDone done) override {
    calls.push_back("stop");
    run([this, done] {
      state = RecorderState::idle;
      if (stopFailure) {
        done(std::unexpected(*stopFailure));
      } else {
        done(result);
      }
    });
  }
  std::optional<RecorderFailure> pause() override {
    calls.push_back("pause");
    if (state != RecorderState::recording) {
      return RecorderError::invalidState("Cannot pause: recorder is " + std::string(rawValue(state)));
    }
    state = RecorderState::paused;
    return std::nullopt;
  }
  std::optional<RecorderFailure> resume() override {
    calls.push_back("resume");
    if (state != RecorderState::paused) {
      return RecorderError::invalidState("Cannot resume: recorder is " + std::string(rawValue(state)));
    }
    state = RecorderState::recording;
    return std::nullopt;
  }
  RecorderStatus status() const override { return {state, duration}; }
  void setMicrophone(bool enabled, std::optional<std::string> id, std::optional<std::string> name,
                     RecorderDone done) override {
    calls.push_back("setMicrophone " + std::to_string(enabled) + " " + id.value_or("-") + " " + name.value_or("-"));
    deviceCall(std::move(done));
  }
  void setSystemAudio(bool enabled, RecorderDone done) override {
    calls.push_back("setSystemAudio " + std::to_string(enabled));
    deviceCall(std::move(done));
  }
  void setCamera(bool enabled, RecorderDone done) override {
    calls.push_back("setCamera " + std::to_string(enabled));
    deviceCall(std::move(done));
  }

  void releaseNext() {
    ASSERT_FALSE(pending.empty());
    auto next = std::move(pending.front());
    pending.pop_front();
    next();
  }
  void fail(std::uint64_t session, RecorderFailure error) { onError(session, std::move(error)); }

 private:
  void deviceCall(RecorderDone done) {
    if (deviceFailure) {
      done(*deviceFailure);
    } else if (state == RecorderState::idle) {
      done(RecorderError::invalidState("Cannot change the microphone: recorder is idle"));
    } else {
      done(std::nullopt);
    }
  }
  void run(std::function<void()> work) {
    if (completeAtOnce) {
      work();
    } else {
      pending.push_back(std::move(work));
    }
  }
};

class ScreenRecorderModuleTest : public ::testing::Test {
 protected:
  ScreenRecorderModuleTest() {
    auto screenBackend = std::make_unique<FakeRecorder>();
    auto iosBackend = std::make_unique<FakeRecorder>();
    screen = screenBackend.get();
    ios = iosBackend.get();
    module = std::make_unique<ScreenRecorderModule>(out, RecorderBackends{std::move(screenBackend),
                                                                          std::move(iosBackend)});
  }

  void send(const std::string& id, const std::string& method, std::optional<Json> params = std::nullopt) {
    std::optional<Params> converted;
    if (params) {
      converted.emplace();
      for (const auto& [key, value] : params->items()) (*converted)[key] = value;
    }
    module->handle(method, converted, id);
  }

  // Every line written since the last call, parsed.
  std::vector<Json> take() {
    std::vector<Json> parsed;
    for (const auto& line : out.lines()) parsed.push_back(Json::parse(line));
    out.clear();
    return parsed;
  }

  // A short form of each line: "reply <id> ok", "reply <id> CODE message", "event <name>".
  std::vector<std::string> takeSummary() {
    std::vector<std::string> summary;
    for (const auto& line : take()) {
      if (line.contains("event")) {
        summary.push_back("event " + line["event"].get<std::string>());
      } else if (line["success"].get<bool>()) {
        summary.push_back("reply " + line["id"].get<std::string>() + " ok");
      } else {
        summary.push_back("reply " + line["id"].get<std::string>() + " " + line["error"]["code"].get<std::string>() +
                          " " + line["error"]["message"].get<std::string>());
      }
    }
    return summary;
  }

  void startRecording(const std::string& id = "s") {
    send(id, "start", Json{{"outputPath", "/rec/recording.mov"}});
    screen->releaseNext();
    take();
  }

  test::RecordingLineWriter out;
  FakeRecorder* screen = nullptr;
  FakeRecorder* ios = nullptr;
  std::unique_ptr<ScreenRecorderModule> module;
};

using Summary = std::vector<std::string>;

TEST_F(ScreenRecorderModuleTest, StartRepliesThenAnnouncesAndStopSendsStoppedBeforeItsReply) {
  send("1", "start", Json{{"outputPath", "/rec/recording.mov"}});
  EXPECT_TRUE(take().empty());  // the recorder has not started yet
  screen->releaseNext();
  auto lines = take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["result"], (Json{{"success", true},
                                      {"state", "recording"},
                                      {"message", "Recording started"},
                                      {"outputPath", "/rec/recording.mov"}}));
  EXPECT_EQ(lines[1]["event"], "screen-recorder:started");
  EXPECT_EQ(lines[1]["data"], (Json{{"outputPath", "/rec/recording.mov"}}));

  send("2", "stop");
  screen->releaseNext();
  lines = take();
  ASSERT_EQ(lines.size(), 2u);
  const Json resultKeys = {{"outputPath", "/rec/recording.mov"}, {"cursorPath", "/rec/cursor.json"},
                           {"cameraPath", nullptr},              {"cameraTrackMissing", false},
                           {"keysPath", nullptr},                {"systemAudioPath", "/rec/system.m4a"},
                           {"micAudioPath", nullptr},            {"duration", 4.25}};
  EXPECT_EQ(lines[0]["event"], "screen-recorder:stopped");
  EXPECT_EQ(lines[0]["data"], resultKeys);
  Json reply = {{"success", true}, {"state", "idle"}, {"message", "Recording stopped"}};
  for (const auto& [key, value] : resultKeys.items()) reply[key] = value;
  EXPECT_EQ(lines[1]["id"], "2");
  EXPECT_EQ(lines[1]["result"], reply);
  EXPECT_EQ(lines[1]["result"].size(), 11u);

  send("3", "stop");
  EXPECT_EQ(takeSummary(), (Summary{"reply 3 INVALID_STATE No recording is active"}));
}

TEST_F(ScreenRecorderModuleTest, ParameterErrorsChangeNoState) {
  send("1", "start", Json::object());
  send("2", "start");
  send("3", "start", Json{{"outputPath", "/a.mov"}, {"x", 1}, {"frameRate", 0}});
  EXPECT_EQ(takeSummary(), (Summary{"reply 1 INVALID_PARAMS outputPath is required",
                                    "reply 2 INVALID_PARAMS start requires params",
                                    "reply 3 INVALID_PARAMS x, y, width and height must be provided together"}));
  EXPECT_TRUE(screen->calls.empty());
  // The next accepted start is still session 0.
  send("4", "start", Json{{"outputPath", "/a.mov"}});
  EXPECT_EQ(screen->startedSessions, (std::vector<std::uint64_t>{0}));
}

TEST_F(ScreenRecorderModuleTest, RefusalsThatDependOnThePhase) {
  send("p0", "pause");
  send("r0", "resume");
  send("1", "start", Json{{"outputPath", "/a.mov"}});
  send("2", "start", Json{{"outputPath", "/b.mov"}});
  send("p1", "pause");  // still starting
  send("st", "status");  // answered before the start reply
  EXPECT_EQ(takeSummary(), (Summary{"reply p0 INVALID_STATE No recording is active",
                                    "reply r0 INVALID_STATE No recording is active",
                                    "reply 2 INVALID_STATE A recording is already starting, active, or stopping",
                                    "reply p1 INVALID_STATE No recording is active", "reply st ok"}));
  screen->releaseNext();
  take();

  screen->duration = 1.5;
  send("p2", "pause");
  auto lines = take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["result"], (Json{{"success", true},
                                      {"state", "paused"},
                                      {"message", "Recording paused"},
                                      {"duration", 1.5}}));
  EXPECT_EQ(lines[1]["event"], "screen-recorder:paused");
  EXPECT_EQ(lines[1]["data"], (Json{{"duration", 1.5}}));
  // The recorder's own refusal passes through with its code.
  send("p3", "pause");
  EXPECT_EQ(takeSummary(), (Summary{"reply p3 INVALID_STATE Cannot pause: recorder is paused"}));
  send("r1", "resume");
  EXPECT_EQ(takeSummary(), (Summary{"reply r1 ok", "event screen-recorder:resumed"}));
  send("r2", "resume");
  EXPECT_EQ(takeSummary(), (Summary{"reply r2 INVALID_STATE Cannot resume: recorder is recording"}));

  send("s1", "stop");
  send("p4", "pause");  // stopping
  EXPECT_EQ(takeSummary(), (Summary{"reply p4 INVALID_STATE No recording is active"}));
  screen->releaseNext();
  EXPECT_EQ(takeSummary(), (Summary{"event screen-recorder:stopped", "reply s1 ok"}));
}

TEST_F(ScreenRecorderModuleTest, AStopDuringTheStartWaitsForIt) {
  send("1", "start", Json{{"outputPath", "/a.mov"}});
  send("2", "stop");
  EXPECT_TRUE(screen->calls == std::vector<std::string>{"start /a.mov"});
  screen->releaseNext();  // start ends; the stop now runs
  EXPECT_EQ(screen->calls.back(), "stop");
  screen->releaseNext();
  EXPECT_EQ(takeSummary(), (Summary{"reply 1 ok", "event screen-recorder:started", "event screen-recorder:stopped",
                                    "reply 2 ok"}));
}

TEST_F(ScreenRecorderModuleTest, AStopDuringAStartThatFailsFindsNoSession) {
  screen->startFailure = RecorderError::configuration("No display found");
  send("1", "start", Json{{"outputPath", "/a.mov"}});
  send("2", "stop");
  screen->releaseNext();
  EXPECT_EQ(takeSummary(), (Summary{"reply 1 CONFIGURATION_ERROR No display found",
                                    "reply 2 INVALID_STATE Recording session is no longer active"}));
  // A new start may follow at once, with the next id.
  screen->startFailure.reset();
  send("3", "start", Json{{"outputPath", "/b.mov"}});
  EXPECT_EQ(screen->startedSessions, (std::vector<std::uint64_t>{0, 1}));
}

TEST_F(ScreenRecorderModuleTest, TwoStopsShareOneRecorderStop) {
  startRecording();
  send("a", "stop");
  send("b", "stop");
  screen->releaseNext();
  EXPECT_TRUE(screen->pending.empty());
  const auto lines = take();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event"], "screen-recorder:stopped");
  EXPECT_EQ(lines[1]["result"], lines[2]["result"]);
  EXPECT_EQ(std::count(screen->calls.begin(), screen->calls.end(), "stop"), 1);
}

// Before the daemon ends, a recording in any phase is stopped as a "stop"
// request would stop it; with none, the module is done at once.
TEST_F(ScreenRecorderModuleTest, TheEndOfTheDaemonStopsTheRecordingFirst) {
  int finished = 0;
  module->finishForExit([&] { ++finished; });
  EXPECT_EQ(finished, 1) << "nothing to finish";

  startRecording();
  module->finishForExit([&] { ++finished; });
  EXPECT_EQ(screen->calls.back(), "stop");
  EXPECT_EQ(finished, 1) << "done only once the recorder has stopped";
  screen->releaseNext();
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(takeSummary(), (Summary{"event screen-recorder:stopped"}));

  // A recording still starting is stopped once its start has ended.
  send("s2", "start", Json{{"outputPath", "/b.mov"}});
  module->finishForExit([&] { ++finished; });
  screen->releaseNext();
  screen->releaseNext();
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(takeSummary(), (Summary{"reply s2 ok", "event screen-recorder:started", "event screen-recorder:stopped"}));

  // A failed stop still lets the daemon end.
  startRecording("s3");
  screen->stopFailure = RecorderError::capture("Asset writer error: No space left on device");
  module->finishForExit([&] { ++finished; });
  screen->releaseNext();
  EXPECT_EQ(finished, 4);
}

TEST_F(ScreenRecorderModuleTest, FailuresMapToTheirOwnCodeOrTheFallback) {
  screen->startFailure = PlatformFailure{"writer", 5, "Disk is full"};
  send("1", "start", Json{{"outputPath", "/a.mov"}});
  screen->releaseNext();
  EXPECT_EQ(takeSummary(), (Summary{"reply 1 START_FAILED Disk is full"}));

  screen->startFailure.reset();
  startRecording();
  screen->stopFailure = RecorderError::capture("Asset writer error: broken");
  send("2", "stop");
  screen->releaseNext();
  // No "stopped" event; the session is over all the same.
  EXPECT_EQ(takeSummary(), (Summary{"reply 2 CAPTURE_ERROR Asset writer error: broken"}));
  send("3", "stop");
  EXPECT_EQ(takeSummary(), (Summary{"reply 3 INVALID_STATE No recording is active"}));

  screen->stopFailure = PlatformFailure{"writer", 1, "Finishing failed"};
  startRecording();
  send("4", "stop");
  screen->releaseNext();
  EXPECT_EQ(takeSummary(), (Summary{"reply 4 STOP_FAILED Finishing failed"}));
}

TEST_F(ScreenRecorderModuleTest, SetMethodsCheckParamsThenAskTheScreenRecorder) {
  send("1", "setMicrophone", Json{{"enabled", "true"}});
  send("2", "setMicrophone", Json{{"enabled", true}, {"deviceId", 5}});
  send("3", "setCamera", Json::object());
  send("4", "setSystemAudio");
  send("5", "setMicrophone", Json{{"enabled", true}});  // nothing recording: the recorder refuses
  EXPECT_EQ(takeSummary(), (Summary{"reply 1 INVALID_PARAMS enabled is required",
                                    "reply 2 INVALID_PARAMS deviceId has an invalid type",
                                    "reply 3 INVALID_PARAMS enabled is required",
                                    "reply 4 INVALID_PARAMS enabled is required",
                                    "reply 5 INVALID_STATE Cannot change the microphone: recorder is idle"}));

  startRecording();
  send("6", "setMicrophone", Json{{"enabled", true}, {"deviceId", "usb-mic"}, {"deviceName", nullptr}});
  auto lines = take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["result"], (Json{{"success", true}, {"enabled", true}}));
  EXPECT_EQ(screen->calls.back(), "setMicrophone 1 usb-mic -");

  struct Case {
    const char* method;
    const char* fallback;
  };
  screen->deviceFailure = PlatformFailure{"pulse", 2, "Device busy"};
  for (const auto c : {Case{"setMicrophone", "SET_MICROPHONE_FAILED"},
                       Case{"setSystemAudio", "SET_SYSTEM_AUDIO_FAILED"}, Case{"setCamera", "SET_CAMERA_FAILED"}}) {
    send(c.method, c.method, Json{{"enabled", false}});
    EXPECT_EQ(takeSummary(), (Summary{std::string("reply ") + c.method + " " + c.fallback + " Device busy"}));
  }
}

TEST_F(ScreenRecorderModuleTest, AnIOSSessionUsesItsOwnRecorderAndRefusesDeviceChanges) {
  send("1", "start", Json{{"outputPath", "/a.mov"}, {"iosDeviceId", ""}});
  EXPECT_TRUE(screen->calls.empty());
  send("c", "setCamera", Json{{"enabled", true}});
  EXPECT_EQ(takeSummary(),
            (Summary{"reply c UNSUPPORTED Device changes are not supported while recording an iOS device"}));
  ios->duration = 9;
  ios->releaseNext();
  auto lines = take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["result"]["message"], "iOS device recording started");

  send("st", "status");
  lines = take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["result"], (Json{{"state", "recording"}, {"duration", 9.0}}));
  send("s", "stop");
  ios->releaseNext();
  take();
  send("st2", "status");  // the screen recorder again
  lines = take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["result"], (Json{{"state", "idle"}, {"duration", 0.0}}));
  EXPECT_FALSE(lines[0]["result"].contains("success"));
}

TEST_F(ScreenRecorderModuleTest, AFailureDuringTheStartFollowsStartedAndStopsTheRecording) {
  send("1", "start", Json{{"outputPath", "/a.mov"}});
  screen->fail(0, RecorderError::capture("Stream failed"));
  screen->fail(0, PlatformFailure{"xcb", 3, "Connection lost"});
  EXPECT_TRUE(take().empty());
  screen->releaseNext();  // start succeeds
  const auto lines = take();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2]["event"], "screen-recorder:error");
  EXPECT_EQ(lines[2]["data"], (Json{{"code", "CAPTURE_ERROR"}, {"message", "Stream failed"}}));
  EXPECT_EQ(lines[3]["data"], (Json{{"code", "CAPTURE_ERROR"}, {"message", "Connection lost"}}));
  // One automatic stop, run once the start task has ended.
  ASSERT_EQ(screen->pending.size(), 1u);
  screen->releaseNext();
  EXPECT_EQ(takeSummary(), (Summary{"event screen-recorder:stopped"}));
  EXPECT_EQ(std::count(screen->calls.begin(), screen->calls.end(), "stop"), 1);
}

TEST_F(ScreenRecorderModuleTest, FailuresOfAFailedStartAreDiscarded) {
  screen->startFailure = RecorderError::capture("No first frame");
  send("1", "start", Json{{"outputPath", "/a.mov"}});
  screen->fail(0, RecorderError::capture("Stream failed"));
  screen->releaseNext();
  EXPECT_EQ(takeSummary(), (Summary{"reply 1 CAPTURE_ERROR No first frame"}));
  screen->startFailure.reset();
  send("2", "start", Json{{"outputPath", "/b.mov"}});
  screen->releaseNext();
  EXPECT_EQ(takeSummary(), (Summary{"reply 2 ok", "event screen-recorder:started"}));
}

TEST_F(ScreenRecorderModuleTest, AClosedWindowIsReportedAndTheRecordingGoesOn) {
  startRecording();
  screen->fail(0, RecorderError::targetClosed());
  auto lines = take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["data"], (Json{{"code", "TARGET_CLOSED"}, {"message", "The recorded window was closed"}}));
  EXPECT_TRUE(screen->pending.empty());
  send("st", "status");
  EXPECT_EQ(take()[0]["result"]["state"], "recording");

  // Other codes are reported as capture errors and stop the recording.
  screen->fail(0, RecorderError::configuration("Display went away"));
  lines = take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["data"], (Json{{"code", "CAPTURE_ERROR"}, {"message", "Display went away"}}));
  screen->releaseNext();
  EXPECT_EQ(takeSummary(), (Summary{"event screen-recorder:stopped"}));
}

TEST_F(ScreenRecorderModuleTest, StaleOrForeignFailuresAreIgnored) {
  startRecording();  // session 0
  screen->fail(7, RecorderError::capture("old"));
  ios->fail(0, RecorderError::capture("not recording"));
  EXPECT_TRUE(take().empty());
  send("s", "stop");
  screen->releaseNext();
  take();
  screen->fail(0, RecorderError::capture("after the end"));
  EXPECT_TRUE(take().empty());
}

TEST_F(ScreenRecorderModuleTest, CallbacksAfterTheModuleIsGoneDoNothing) {
  send("1", "start", Json{{"outputPath", "/a.mov"}});
  auto completion = std::move(screen->pending.front());
  screen->pending.clear();
  auto onError = screen->onError;
  module.reset();
  completion();
  if (onError) onError(0, RecorderError::capture("late"));
  EXPECT_TRUE(out.lines().empty());
}

TEST_F(ScreenRecorderModuleTest, UnknownMethodsAreNotFound) {
  send("1", "Start");
  EXPECT_EQ(takeSummary(), (Summary{"reply 1 METHOD_NOT_FOUND Unknown method: Start"}));
}

TEST(ScreenRecorderBuildTest, TheBuiltScreenRecorderIsIdleBeforeAnyRecording) {
  test::RecordingLineWriter out;
  ScreenRecorderModule module(out);
  module.handle("status", std::nullopt, "1");
  const auto lines = out.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Json::parse(lines[0])["result"], (Json{{"state", "idle"}, {"duration", 0.0}}));
  module.handle("pause", std::nullopt, "2");
  ASSERT_EQ(out.lines().size(), 2u);
  EXPECT_EQ(Json::parse(out.lines()[1])["error"]["code"], "INVALID_STATE");
}

}  // namespace
}  // namespace marvokel::daemon
