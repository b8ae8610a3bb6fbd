// The built marvokel-daemon, driven through its pipes as the app drives it.
#include <signal.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "common/json/Json.h"
#include "support/CommandOutput.h"
#include "support/DaemonProcess.h"

namespace marvokel {
namespace {

using json::Json;
using test::DaemonProcess;
using namespace std::chrono_literals;

const Json kParseError = {{"id", "unknown"},
                          {"success", false},
                          {"error", {{"code", "PARSE_ERROR"}, {"message", "Failed to parse request"}}}};

Json error(const std::string& id, const std::string& code, const std::string& message) {
  return Json{{"id", id}, {"success", false}, {"error", {{"code", code}, {"message", message}}}};
}

Json pong(const std::string& id) { return Json{{"id", id}, {"success", true}, {"result", {{"pong", true}}}}; }

std::string ping(const std::string& id) {
  return R"({"id":")" + id + R"(","module":"system","method":"ping"})";
}

TEST(DaemonEndToEnd, AnnouncesReadyAnswersPingAndExitsAtEndOfInput) {
  DaemonProcess daemon;
  daemon.write(ping("a") + "\n");
  daemon.closeStdin();
  // Exactly these two lines, byte for byte.
  EXPECT_EQ(daemon.readLine(), R"({"event":"system:ready","data":{"pid":)" + std::to_string(daemon.pid()) + "}}");
  EXPECT_EQ(daemon.readLine(), R"({"id":"a","success":true,"result":{"pong":true}})");
  EXPECT_TRUE(daemon.outputEnds());
  auto status = daemon.waitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());
}

// Asked by hand, without a display: answered before the toolkit would end
// the process for want of one.
TEST(DaemonEndToEnd, HelpAndVersionAreAnsweredWithoutADisplay) {
  struct Case {
    const char* option;
    const char* start;
  };
  for (const Case& c : {Case{"--help", "Usage: marvokel-daemon\n\nThe capture daemon of Marvokel."},
                        Case{"-h", "Usage: marvokel-daemon\n"}, Case{"--version", "marvokel-daemon 1."}}) {
    const auto result = test::command_output("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                             test::builtProgram("marvokel-daemon") + "' " + c.option +
                                             " </dev/null 2>&1");
    EXPECT_EQ(result.status, 0) << c.option << ":\n" << result.out;
    EXPECT_TRUE(result.out.starts_with(c.start)) << c.option << ":\n" << result.out;
    EXPECT_EQ(result.out.find("Qt"), std::string::npos) << c.option << ":\n" << result.out;
  }
  const auto version = test::command_output("env -u DISPLAY '" + test::builtProgram("marvokel-daemon") +
                                            "' --version </dev/null");
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;
}

TEST(DaemonEndToEnd, EachInputLineGetsItsAnswer) {
  struct Case {
    std::string line;
    Json answer;
  };
  const Case cases[] = {
      {"xyz", kParseError},
      {R"({"id":7,"module":"system","method":"ping"})", kParseError},
      // A readable id does not make a line a request: it is never answered under it.
      {R"({"id":"m","module":"system"})", kParseError},
      {R"({"id":"q","method":"ping"})", kParseError},
      {R"({"id":"o","module":5,"method":"ping"})", kParseError},
      {R"({"id":"p","module":"system","method":"ping","params":[]})", kParseError},
      {R"({"id":"d","module":"system","method":"ping","params":{"a":1,"a":2}})", kParseError},
      {R"({"id":"v","module":"system","method":"ping","params":{}})", pong("v")},
      {R"({"id":"s","module":"System","method":"ping"})", error("s", "MODULE_NOT_FOUND", "Module 'System' not found")},
      {R"({"id":"t","module":"system","method":"Ping"})",
       error("t", "METHOD_NOT_FOUND", "System method 'Ping' not found")},
      {R"({"id":"u","module":"screenshot","method":"captureArea"})",
       error("u", "METHOD_NOT_FOUND", "Unknown method: captureArea")},
      {R"({"id":"r","module":"system","method":"ping"})" "\r", pong("r")},
      {"   " + ping("w") + "  \t", pong("w")},
      {R"({"id":"n","module":"system","method":"ping","params":null,"extra":1})", pong("n")},
  };
  DaemonProcess daemon;
  daemon.expectReady();
  for (const auto& c : cases) {
    // A blank and an all-space line before each case must produce nothing.
    daemon.write("\n   \t \n" + c.line + "\n");
    EXPECT_EQ(daemon.readJson(), c.answer) << c.line;
  }
  daemon.closeStdin();
  EXPECT_TRUE(daemon.outputEnds());
  EXPECT_TRUE(daemon.waitExit()->success());
}

TEST(DaemonEndToEnd, ListsTheFifteenModulesSorted) {
  DaemonProcess daemon;
  daemon.expectReady();
  daemon.write(R"({"id":"l","module":"system","method":"list-modules"})" "\n");
  EXPECT_EQ(daemon.readJson(),
            (Json{{"id", "l"},
                  {"success", true},
                  {"result",
                   {{"modules",
                     {"camera-preview", "desktop-helper", "desktop-wallpaper", "freeze-screen", "media-devices", "ocr",
                      "print", "qrcode", "recording-control", "recording-overlay", "screen-recorder", "screenshot",
                      "scroll-capture", "timer-control", "window-selector"}}}}}));
}

TEST(DaemonEndToEnd, QuitAnswersThenExitsWithoutReadingFurther) {
  DaemonProcess daemon;
  daemon.expectReady();
  // The ping after quit is never answered.
  daemon.write(R"({"id":"q","module":"system","method":"quit"})" "\n" + ping("late") + "\n");
  EXPECT_EQ(daemon.readJson(), (Json{{"id", "q"}, {"success", true}, {"result", {{"status", "exiting"}}}}));
  EXPECT_TRUE(daemon.outputEnds());
  auto status = daemon.waitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());
}

TEST(DaemonEndToEnd, TerminationSignalsExitWithStatusZeroAndNothingMore) {
  for (int sig : {SIGTERM, SIGINT}) {
    DaemonProcess daemon;
    daemon.expectReady();
    daemon.write(ping("before") + "\n");
    EXPECT_EQ(daemon.readJson(), pong("before"));
    daemon.signal(sig);
    auto status = daemon.waitExit();
    ASSERT_TRUE(status) << sig;
    EXPECT_TRUE(status->success()) << "signal " << sig;
    EXPECT_TRUE(daemon.outputEnds()) << sig;
  }
}

TEST(DaemonEndToEnd, ABurstOfRequestsIsAnsweredInOrder) {
  DaemonProcess daemon;
  daemon.expectReady();
  daemon.write(ping("1") + "\n" + ping("2") + "\n" + ping("3") + "\n");
  EXPECT_EQ(daemon.readJson(), pong("1"));
  EXPECT_EQ(daemon.readJson(), pong("2"));
  EXPECT_EQ(daemon.readJson(), pong("3"));
}

TEST(DaemonEndToEnd, NothingButProtocolLinesOnStdout) {
  DaemonProcess daemon;
  daemon.expectReady();
  daemon.write(R"({"id":"o","module":"ocr","method":"recognize","params":{"image":"/tmp/x.png"}})" "\n");
  const Json answer = daemon.readJson();
  EXPECT_EQ(answer["id"], "o");
  EXPECT_EQ(answer["error"]["code"], "INVALID_PARAMS");
  daemon.closeStdin();
  EXPECT_TRUE(daemon.outputEnds());
}

}  // namespace
}  // namespace marvokel
