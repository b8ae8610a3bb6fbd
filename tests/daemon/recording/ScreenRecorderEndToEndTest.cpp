// The "screen-recorder" module as the app reaches it: through the built daemon's stdin and stdout.
#include <gtest/gtest.h>

#include "common/json/Json.h"
#include "support/DaemonProcess.h"

namespace marvokel::test {
namespace {

using json::Json;

std::string request(const std::string& id, const std::string& method, const Json& params = nullptr) {
  Json line{{"id", id}, {"module", "screen-recorder"}, {"method", method}};
  if (!params.is_null()) line["params"] = params;
  return line.dump() + "\n";
}

Json failure(const std::string& id, const std::string& code, const std::string& message) {
  return Json{{"id", id}, {"success", false}, {"error", {{"code", code}, {"message", message}}}};
}

TEST(ScreenRecorderEndToEnd, ParameterAndPhaseErrorsOverStdin) {
  DaemonProcess daemon;
  daemon.expectReady();
  struct Case {
    std::string line;
    Json reply;
  };
  const Case cases[] = {
      {request("1", "start"), failure("1", "INVALID_PARAMS", "start requires params")},
      {request("2", "start", Json::object()), failure("2", "INVALID_PARAMS", "outputPath is required")},
      {request("3", "start", {{"outputPath", "/tmp/r.mov"}, {"x", 10.5}}),
       failure("3", "INVALID_PARAMS", "x has an invalid value")},
      {request("4", "start", {{"outputPath", "/tmp/r.mov"}, {"frameRate", 241}}),
       failure("4", "INVALID_PARAMS", "frameRate must be between 1 and 240")},
      {request("5", "setMicrophone", {{"enabled", "true"}}), failure("5", "INVALID_PARAMS", "enabled is required")},
      {request("6", "pause"), failure("6", "INVALID_STATE", "No recording is active")},
      {request("7", "stop"), failure("7", "INVALID_STATE", "No recording is active")},
      {request("8", "status"), Json{{"id", "8"}, {"success", true}, {"result", {{"state", "idle"}, {"duration", 0.0}}}}},
      {request("9", "record"), failure("9", "METHOD_NOT_FOUND", "Unknown method: record")},
  };
  for (const auto& c : cases) {
    daemon.write(c.line);
    EXPECT_EQ(daemon.readJson(), c.reply) << c.line;
  }
}

}  // namespace
}  // namespace marvokel::test
