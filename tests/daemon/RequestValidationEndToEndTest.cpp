// Every parameter of every daemon method, missing, null, of a wrong type and
// out of range, sent to the built daemon: each is refused INVALID_PARAMS
// under its own request id, with a message that names it.
//
// A parameter that may be absent is shown to read null as absent by sending
// it null together with a wrong value of a member checked after it: the
// answer then names that later member, and the request changes nothing.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "common/json/Json.h"
#include "common/json/ReadErrors.h"
#include "common/protocol/AnyCodable.h"
#include "support/DaemonProcess.h"

namespace marvokel::test {
namespace {

using json::Json;

// How a wrong value is refused: a value of the right kind beyond the range
// reads "invalid value", one of another kind "invalid type".
enum class Wrong { type, range };

struct Bad {
  Json value;
  Wrong wrong;
};

struct Param {
  std::string key = {};
  // The range as the message words it ("an integer from 1 to 240").
  std::string expected = {};
  std::vector<Bad> bad = {};
  bool required = false;
  // The protocol's own message for this member, where it fixes one: for it
  // missing or of another type, and for it out of range.
  std::string message = {};
  std::string rangeMessage = {};
  bool nullIsWrong = false;  // null is a wrong value rather than absence
};

struct Method {
  std::string module = {};
  std::string method = {};
  Json valid = Json::object();  // a request that passes every check
  std::vector<Param> params = {};
  // A wrong member checked after all others, and its message (see above).
  std::optional<std::pair<std::string, Json>> last = std::nullopt;
  std::string lastMessage = {};
};

std::string messageFor(const Param& p, const Bad& bad) {
  if (bad.wrong == Wrong::range && !p.rangeMessage.empty()) return p.rangeMessage;
  if (bad.wrong == Wrong::type && !p.message.empty()) return p.message;
  // What the value reads as once on the wire (3e9 is the integer 3000000000).
  const Json wire = protocol::AnyCodable(bad.value).value();
  return fmt::format("{}: {}", p.key,
                     bad.wrong == Wrong::type ? json::invalid_type(wire, p.expected)
                                              : json::invalid_value(wire, p.expected));
}

class RequestValidation : public ::testing::Test {
 protected:
  void SetUp() override { daemon.expectReady(); }

  Json ask(const std::string& module, const std::string& method, const std::optional<Json>& params) {
    const std::string id = fmt::format("v{}", ++sent);
    Json request{{"id", id}, {"module", module}, {"method", method}};
    if (params) request["params"] = *params;
    daemon.write(request.dump() + "\n");
    // Events (a session's "started") may come first.
    Json answer = daemon.readJson();
    while (answer.is_object() && answer.contains("event")) answer = daemon.readJson();
    EXPECT_EQ(answer.value("id", ""), id) << request.dump();
    return answer;
  }

  void expectRefused(const Method& m, const Json& params, const std::string& message, const std::string& what) {
    const Json answer = ask(m.module, m.method, params);
    EXPECT_EQ(answer["success"], false) << what;
    EXPECT_EQ(answer["error"], (Json{{"code", "INVALID_PARAMS"}, {"message", message}}))
        << m.module << "." << m.method << " " << what << ": " << params.dump();
  }

  // Every row the table of `m` gives.
  void check(const Method& m) {
    for (const Param& p : m.params) {
      const auto with = [&](const std::optional<Json>& value) {
        Json params = m.valid;
        if (value) {
          params[p.key] = *value;
        } else {
          params.erase(p.key);
        }
        return params;
      };
      const std::string missing = p.message.empty() ? json::missing_field(p.key) : p.message;
      if (p.required) {
        expectRefused(m, with(std::nullopt), missing, p.key + " missing");
        expectRefused(m, with(Json(nullptr)), missing, p.key + " null");
      } else if (p.nullIsWrong) {
        expectRefused(m, with(Json(nullptr)), messageFor(p, {nullptr, Wrong::type}), p.key + " null");
      } else if (m.last && m.last->first != p.key) {
        Json params = with(Json(nullptr));
        params[m.last->first] = m.last->second;
        expectRefused(m, params, m.lastMessage, p.key + " null reads as absent");
      }
      for (const Bad& bad : p.bad) expectRefused(m, with(bad.value), messageFor(p, bad), p.key + " " + bad.value.dump());
    }
  }

  DaemonProcess daemon;
  int sent = 0;
};

const std::string kInt32 = "an integer from -2147483648 to 2147483647";
const std::string kWindowIds = "an integer from 1 to 4294967295";
const std::vector<Bad> kNotAFlag = {{1, Wrong::type}, {"true", Wrong::type}};
const std::vector<Bad> kNotText = {{5, Wrong::type}, {Json::array({"a"}), Wrong::type}};

Param flag(std::string key) { return {std::move(key), "a boolean", kNotAFlag}; }
Param text(std::string key) { return {std::move(key), "a string", kNotText}; }

TEST_F(RequestValidation, Screenshot) {
  const std::string area = "A destination path and a capture area with a positive width and height are required";
  const std::string window = "A destination path and a window id are required";
  const Param path{"path", "an absolute path", {{5, Wrong::type}, {"shot.png", Wrong::range}}, true, area};
  const auto coordinate = [&](std::string key) {
    return Param{std::move(key), "", {{"1", Wrong::type}, {3e9, Wrong::range}}, true, area, area};
  };
  const auto extent = [&](std::string key) {
    return Param{std::move(key), "", {{true, Wrong::type}, {0, Wrong::range}, {-3.5, Wrong::range}}, true, area, area};
  };
  const auto fixed = [](std::string key, std::string message, std::vector<Bad> bad) {
    return Param{std::move(key), "", std::move(bad), false, message, message};
  };
  check({"screenshot",
         "capture-area",
         {{"path", "/tmp/never-written.png"}, {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}},
         {path, coordinate("x"), coordinate("y"), extent("width"), extent("height"), flag("cached"),
          fixed("windowId", "Invalid window id", {{2.5, Wrong::type}, {0, Wrong::range}, {4294967296, Wrong::range}}),
          fixed("excludedWindowIds", "Invalid excluded window ids",
                {{4, Wrong::type}, {Json::array({4, 0}), Wrong::range}, {Json::array({"5"}), Wrong::range}}),
          fixed("displayId", "Invalid display id", {{"1", Wrong::type}, {-1, Wrong::range}})},
         std::pair<std::string, Json>{"displayId", "1"},
         "Invalid display id"});
  check({"screenshot",
         "capture-window",
         {{"path", "/tmp/never-written.png"}, {"windowId", 5}},
         {{"path", "an absolute path", {{5, Wrong::type}, {"w.png", Wrong::range}}, true, window},
          {"windowId", "", {{1.5, Wrong::type}, {false, Wrong::type}, {0, Wrong::range}}, true, window, window}}});
}

TEST_F(RequestValidation, ScrollCapture) {
  const std::string area = "start requires valid x, y, width, height";
  const auto fixed = [](std::string key, std::string message, std::vector<Bad> bad, bool required = false) {
    return Param{std::move(key), "", std::move(bad), required, message, message};
  };
  const Method start{
      "scroll-capture",
      "start",
      {{"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}},
      {fixed("x", area, {{"0", Wrong::type}, {2147483648LL, Wrong::range}}, true),
       fixed("y", area, {{Json::array(), Wrong::type}, {-2147483649LL, Wrong::range}}, true),
       fixed("width", area, {{true, Wrong::type}, {0, Wrong::range}}, true),
       fixed("height", area, {{"10", Wrong::type}, {1e300, Wrong::range}}, true),
       fixed("displayOriginX", "Invalid display origin", {{"a", Wrong::type}, {1e10, Wrong::range}}),
       fixed("displayOriginY", "Invalid display origin", {{"a", Wrong::type}, {-2147483649LL, Wrong::range}}),
       fixed("displayId", "Invalid display id", {{2.5, Wrong::type}, {-1, Wrong::range}}),
       {"autoScrollSpeed", R"(one of "slow", "medium" or "fast")", {{1, Wrong::type}, {"turbo", Wrong::range}}},
       {"maxHeight",
        "an integer from 1 to 2147483647",
        {{"tall", Wrong::type}, {Json::array(), Wrong::type}, {1e308, Wrong::type}, {-1, Wrong::range}}},
       flag("nativeControls"), flag("boundaryOnly")},
      std::pair<std::string, Json>{"boundaryOnly", 1},
      "boundaryOnly: invalid type: integer `1`, expected a boolean"};
  check(start);
  check({"scroll-capture",
         "finish",
         {{"outputPath", "/tmp/never-written.png"}},
         {fixed("outputPath", "finish requires outputPath", {{5, Wrong::type}}, true)}});
  expectRefused({"scroll-capture", "finish"}, Json{{"outputPath", "page.png"}},
                R"(outputPath: invalid value: string "page.png", expected an absolute path)", "relative path");

  // "startAutoScroll" looks at its members only during a session; one
  // without windows of its own is enough.
  ASSERT_EQ(ask("scroll-capture", "start", start.valid)["success"], true);
  check({"scroll-capture",
         "startAutoScroll",
         Json::object(),
         {{"speed", R"(one of "slow", "medium" or "fast")", {{2, Wrong::type}, {"Fast", Wrong::range}}},
          fixed("excludedWindowIds", "Invalid excluded window ids",
                {{"7", Wrong::type}, {Json::array(), Wrong::range}, {Json::array({0}), Wrong::range}})}});
  EXPECT_EQ(ask("scroll-capture", "cancel", std::nullopt)["result"], (Json{{"cancelled", true}}));
}

TEST_F(RequestValidation, FreezeScreen) {
  check({"freeze-screen", "freeze", Json::object(), {flag("watchSpaceKey")}});
}

TEST_F(RequestValidation, ScreenRecorder) {
  const auto invalid = [](std::string key, std::vector<Bad> bad, bool nullIsWrong = false) {
    const std::string message = key + " has an invalid value";
    return Param{std::move(key), "", std::move(bad), false, message, message, nullIsWrong};
  };
  const Method start{
      "screen-recorder",
      "start",
      {{"outputPath", "/tmp/never-recorded.mp4"}},
      {{"outputPath", "", {{5, Wrong::type}}, true, "outputPath is required"},
       invalid("x", {{10.5, Wrong::type}, {3000000000LL, Wrong::range}}),
       invalid("y", {{"0", Wrong::type}, {-3000000000LL, Wrong::range}}),
       invalid("width", {{true, Wrong::type}, {3000000000LL, Wrong::range}}),
       invalid("height", {{Json::array(), Wrong::type}, {3000000000LL, Wrong::range}}),
       invalid("displayId", {{"1", Wrong::type}, {-1, Wrong::range}}),
       invalid("windowId", {{1.5, Wrong::type}, {0, Wrong::range}}),
       invalid("excludedWindowIds", {{"12", Wrong::type}, {Json::array({12, 0}), Wrong::range}}),
       invalid("frameRate", {{29.97, Wrong::type}}, true),
       invalid("includeAudio", kNotAFlag, true), invalid("micEnabled", kNotAFlag, true),
       invalid("cameraEnabled", kNotAFlag, true), invalid("keyboardEnabled", kNotAFlag, true),
       invalid("micDeviceId", kNotText), invalid("micDeviceName", kNotText), invalid("cameraDeviceId", kNotText),
       invalid("cameraDeviceName", kNotText), invalid("iosDeviceId", kNotText), invalid("iosDeviceName", kNotText)},
      std::pair<std::string, Json>{"iosDeviceName", 5},
      "iosDeviceName has an invalid value"};
  check(start);
  expectRefused(start, Json{{"outputPath", "/tmp/x.mp4"}, {"frameRate", 241}}, "frameRate must be between 1 and 240",
                "frame rate out of range");
  expectRefused(start, Json{{"outputPath", "/tmp/x.mp4"}, {"x", 0}, {"y", 0}, {"width", 0}, {"height", 5}},
                "width and height must be positive", "empty area");
  const Json noParams = ask("screen-recorder", "start", std::nullopt);
  EXPECT_EQ(noParams["error"], (Json{{"code", "INVALID_PARAMS"}, {"message", "start requires params"}}));

  const Param enabled{"enabled", "", kNotAFlag, true, "enabled is required", "enabled is required"};
  check({"screen-recorder",
         "setMicrophone",
         {{"enabled", false}},
         {enabled, {"deviceId", "", kNotText, false, "deviceId has an invalid type"},
          {"deviceName", "", kNotText, false, "deviceName has an invalid type"}},
         std::pair<std::string, Json>{"deviceName", 5},
         "deviceName has an invalid type"});
  check({"screen-recorder", "setSystemAudio", {{"enabled", false}}, {enabled}});
  check({"screen-recorder", "setCamera", {{"enabled", false}}, {enabled}});
}

TEST_F(RequestValidation, CameraPreview) {
  const std::vector<Param> six = {
      text("deviceId"),
      text("deviceName"),
      {"resolution", "a string that is not empty", {{720, Wrong::type}, {"", Wrong::range}}},
      flag("flipped"),
      {"x", kInt32, {{"1", Wrong::type}, {1e10, Wrong::range}}},
      {"y", kInt32, {{false, Wrong::type}, {-3e9, Wrong::range}}},
  };
  const std::string lastMessage = R"(y: invalid type: string "a", expected an integer from -2147483648 to 2147483647)";
  check({"camera-preview", "show", Json::object(), six, std::pair<std::string, Json>{"y", "a"}, lastMessage});
  check({"camera-preview", "update", Json::object(), six, std::pair<std::string, Json>{"y", "a"}, lastMessage});
  check({"camera-preview",
         "setContentProtection",
         {{"enabled", true}},
         {{"enabled", "", {{"true", Wrong::type}, {1, Wrong::type}}, true, "enabled is required"}}});
}

TEST_F(RequestValidation, MediaDevices) {
  const std::string kinds = R"(one of "microphone" or "camera")";
  check({"media-devices", "list", Json::object(), {{"kinds", "an array of strings", {{"camera", Wrong::type}}}}});
  // Each element names a kind; the message names the element.
  const Method list{"media-devices", "list"};
  expectRefused(list, Json{{"kinds", Json::array({"camera", 3})}},
                "kinds[1]: invalid value: integer `3`, expected " + kinds, "element of another type");
  expectRefused(list, Json{{"kinds", Json::array({"speaker"})}},
                R"(kinds[0]: invalid value: string "speaker", expected )" + kinds, "unknown kind");
  check({"media-devices", "startMicTest", Json::object(), {text("deviceId")}});
}

TEST_F(RequestValidation, ReadingAndPrinting) {
  for (const auto& [module, method] : {std::pair{"ocr", "recognize"}, std::pair{"qrcode", "detect"}}) {
    check({module,
           method,
           {{"imagePath", "/tmp/never-there.png"}},
           {{"imagePath",
             "an absolute path",
             {{42, Wrong::type}, {"note.png", Wrong::range}},
             true,
             "Missing imagePath parameter"}}});
  }
  check({"print",
         "image",
         {{"imageBase64", "iVBORw0KGgo="}},
         {{"imageBase64", "", {{5, Wrong::type}}, true, "Missing imageBase64 parameter"}}});
}

TEST_F(RequestValidation, RecordingControlAndOverlay) {
  const std::string owner = "Tooltip owner and sequence are required";
  const Method tooltip{
      "recording-control",
      "setTooltip",
      {{"ownerId", 7}, {"sequence", 1}, {"dark", true}},
      {{"ownerId", "", {{"7", Wrong::type}, {0, Wrong::range}, {4294967296, Wrong::range}}, true, owner, owner},
       {"sequence", "", {{true, Wrong::type}, {0, Wrong::range}}, true, owner, owner},
       {"text", "", {{5, Wrong::type}, {"", Wrong::range}, {std::string(4097, 'a'), Wrong::range}}, false,
        "Invalid tooltip text", "Invalid tooltip text"},
       {"dark", "", kNotAFlag, true, "Tooltip appearance is required"},
       {"ownerFrame", "an object", {{Json::array({1, 2, 3, 4}), Wrong::type}}}},
      std::pair<std::string, Json>{"ownerFrame", 5},
      "ownerFrame: invalid type: integer `5`, expected an object"};
  check(tooltip);
  expectRefused(tooltip, Json{{"ownerId", 7}, {"sequence", 1}, {"dark", true},
                              {"ownerFrame", {{"x", 1}, {"y", 2}, {"width", 0}, {"height", 4}}}},
                "ownerFrame.width: invalid value: integer `0`, expected a number above 0", "empty owner frame");
  expectRefused(tooltip, Json{{"ownerId", 7}, {"sequence", 1}, {"dark", true},
                              {"ownerFrame", {{"x", 1}, {"y", 2}, {"width", 3}}}},
                "missing field `ownerFrame.height`", "owner frame without height");

  const std::string area = "show requires x, y, width, height";
  const std::string extent = "an integer from 1 to 2147483647";
  check({"recording-overlay",
         "show",
         {{"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}},
         {{"x", kInt32, {{"1", Wrong::type}, {3e9, Wrong::range}}, true, area},
          {"y", kInt32, {{true, Wrong::type}, {-3e9, Wrong::range}}, true, area},
          {"width", extent, {{Json::array(), Wrong::type}, {0, Wrong::range}}, true, area},
          {"height", extent, {{"4", Wrong::type}, {-4, Wrong::range}}, true, area}}});
  const std::string window = "showWindow requires windowId";
  check({"recording-overlay",
         "showWindow",
         {{"windowId", 1}},
         {{"windowId", "", {{"5", Wrong::type}, {0, Wrong::range}, {4294967296, Wrong::range}}, true, window, window},
          {"color", "a string", {{3, Wrong::type}}},
          {"color", R"(a colour of six hexadecimal digits after "#")", {{"red", Wrong::range}}}}});
}

TEST_F(RequestValidation, TimerControl) {
  const std::string show = "show requires position, duration, and theme colors";
  check({"timer-control",
         "show",
         {{"x", 0}, {"y", 0}, {"duration", 3}, {"color", "#112233"}, {"foregroundColor", "#ffffff"}},
         {{"x", kInt32, {{"0", Wrong::type}, {3e9, Wrong::range}}, true, show},
          {"y", kInt32, {{Json::array(), Wrong::type}, {-3e9, Wrong::range}}, true, show},
          {"duration", "an integer from 0 to 3600", {{"3", Wrong::type}, {-1, Wrong::range}, {86400, Wrong::range}},
           true, show},
          {"color", "", {{5, Wrong::type}, {"red", Wrong::range}}, true, show, show},
          {"foregroundColor", "", {{false, Wrong::type}, {"#fff", Wrong::range}}, true, show, show}}});
}

}  // namespace
}  // namespace marvokel::test
