#include "daemon/core/Router.h"

#include <memory>

#include <gtest/gtest.h>

#include "common/protocol/DaemonContract.h"
#include "daemon/core/ModuleRegistry.h"
#include "support/RecordingLineWriter.h"

namespace marvokel::daemon {
namespace {

using json::Json;
using protocol::Request;
namespace contract = protocol::DaemonContract;

Request request(std::string id, std::string module, std::string method) {
  return Request{std::move(id), std::move(module), std::move(method), std::nullopt};
}

Json errorLine(const std::string& id, const std::string& code, const std::string& message) {
  return Json{{"id", id}, {"success", false}, {"error", {{"code", code}, {"message", message}}}};
}

// Records what it was asked, to show that the router hands requests over untouched.
class ProbeModule final : public Module {
 public:
  ProbeModule(std::string_view name, LineWriter& out) : Module(name, out) {}
  void handle(const std::string& method, const std::optional<protocol::Params>& params,
              const std::string& requestId) override {
    respond(requestId, Json{{"method", method}, {"hasParams", params.has_value()}});
  }
};

class RouterTest : public ::testing::Test {
 protected:
  test::RecordingLineWriter out;
  int exits = 0;
  Router router{out, [this] { ++exits; }};

  Json routeOne(const Request& r) {
    out.clear();
    router.route(r);
    return out.single();
  }
};

TEST_F(RouterTest, SystemModuleAnswersPingListAndUnknownMethods) {
  registerModules(router, out);
  EXPECT_EQ(routeOne(request("a", "system", "ping")), (Json{{"id", "a"}, {"success", true}, {"result", {{"pong", true}}}}));

  const Json list = routeOne(request("l", "system", "list-modules"));
  EXPECT_EQ(list["result"]["modules"],
            Json::array({"camera-preview", "desktop-helper", "desktop-wallpaper", "freeze-screen", "media-devices",
                         "ocr", "print", "qrcode", "recording-control", "recording-overlay", "screen-recorder",
                         "screenshot", "scroll-capture", "timer-control", "window-selector"}));

  EXPECT_EQ(routeOne(request("b", "system", "Ping")),
            errorLine("b", "METHOD_NOT_FOUND", "System method 'Ping' not found"));
  EXPECT_EQ(routeOne(request("c", "System", "ping")), errorLine("c", "MODULE_NOT_FOUND", "Module 'System' not found"));
  EXPECT_EQ(routeOne(request("d", " system", "ping")),
            errorLine("d", "MODULE_NOT_FOUND", "Module ' system' not found"));
  EXPECT_EQ(exits, 0);
}

TEST_F(RouterTest, QuitAnswersFirstThenEndsTheProcess) {
  Json answer;
  Router quitting(out, [&] {
    // The answer is already out when the exit runs.
    answer = out.single();
    ++exits;
  });
  quitting.route(request("q", "system", "quit"));
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(answer, (Json{{"id", "q"}, {"success", true}, {"result", {{"status", "exiting"}}}}));
}

TEST_F(RouterTest, HandsOtherModulesTheirRequestsUntouched) {
  router.registerModule(std::make_unique<ProbeModule>("probe", out));
  Request r = request("p", "probe", "anything-at-all");
  r.params = protocol::Params{};
  EXPECT_EQ(routeOne(r)["result"], (Json{{"method", "anything-at-all"}, {"hasParams", true}}));
}

TEST_F(RouterTest, ContractModulesRejectMethodsOutsideTheirContract) {
  registerModules(router, out);
  EXPECT_EQ(routeOne(request("s", "screenshot", "captureArea")),
            errorLine("s", "METHOD_NOT_FOUND", "Unknown method: captureArea"));
  EXPECT_EQ(routeOne(request("h", "desktop-helper", "Show")),
            errorLine("h", "METHOD_NOT_FOUND", "Unknown method: Show"));
}

TEST_F(RouterTest, ContractCheckMatchesExactlyTheFifteenModules) {
  registerModules(router, out);
  EXPECT_TRUE(router.matchesModules(contract::macOSModules()));

  // A second registration under a taken name replaces the first: one entry fewer.
  Router replaced(out, [] {});
  registerModules(replaced, out);
  replaced.registerModule(std::make_unique<ProbeModule>(contract::OCR::module, out));
  EXPECT_TRUE(replaced.matchesModules(contract::macOSModules()));
  EXPECT_EQ(replaced.moduleNames().size(), 15u);

  Router sixteen(out, [] {});
  registerModules(sixteen, out);
  sixteen.registerModule(std::make_unique<ProbeModule>("extra", out));
  EXPECT_FALSE(sixteen.matchesModules(contract::macOSModules()));

  Router fourteen(out, [] {});
  for (auto name : contract::macOSModules())
    if (name != "print") fourteen.registerModule(std::make_unique<ProbeModule>(name, out));
  EXPECT_FALSE(fourteen.matchesModules(contract::macOSModules()));
  fourteen.registerModule(std::make_unique<ProbeModule>("Print", out));
  EXPECT_FALSE(fourteen.matchesModules(contract::macOSModules()));
}

TEST(RouterDeathTest, StartUpStopsWhenTheModulesDoNotMatchTheContract) {
  test::RecordingLineWriter out;
  Router router(out, [] {});
  registerModules(router, out);
  router.registerModule(std::make_unique<ProbeModule>("sixteenth", out));
  EXPECT_DEATH(enforceContract(router), "daemon modules do not match the generated contract");
}

TEST(ModuleTest, EmitPrefixesTheModuleName) {
  test::RecordingLineWriter out;
  ProbeModule module("media-devices", out);
  module.emit("mic-level", Json{{"level", 0.5}});
  EXPECT_EQ(out.single(), (Json{{"event", "media-devices:mic-level"}, {"data", {{"level", 0.5}}}}));
}

}  // namespace
}  // namespace marvokel::daemon
