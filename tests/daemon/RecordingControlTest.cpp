#include "daemon/recording/control/RecordingControlModule.h"

#include <gtest/gtest.h>

#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/RecordingLineWriter.h"

namespace marvokel::daemon {
namespace {

using json::Json;
using protocol::Params;

TEST(TooltipRequestTest, ValidationTakesOwnerThenTextThenAppearance) {
  const Json ok = {{"ownerId", 7}, {"sequence", 3}, {"text", "Stop"}, {"dark", true}};
  const auto with = [&](const char* key, std::optional<Json> value) {
    Params params;
    for (const auto& [k, v] : ok.items()) params[k] = v;
    if (value) {
      params[key] = *value;
    } else {
      params.erase(key);
    }
    return std::optional<Params>(params);
  };
  struct Case {
    const char* name;
    std::optional<Params> params;
    const char* error;  // nullptr: accepted
  };
  const std::string longest(4096, 'a');
  // 4096 user-perceived characters made of two code points each.
  std::string combined;
  for (int i = 0; i < 4096; ++i) combined += "e\xCC\x81";
  const std::vector<Case> cases = {
      {"valid", with("text", Json("Stop")), nullptr},
      {"no params", std::nullopt, "Tooltip owner and sequence are required"},
      {"owner 0", with("ownerId", Json(0)), "Tooltip owner and sequence are required"},
      {"owner too large", with("ownerId", Json(4294967296)), "Tooltip owner and sequence are required"},
      {"owner string", with("ownerId", Json("7")), "Tooltip owner and sequence are required"},
      {"sequence 0", with("sequence", Json(0)), "Tooltip owner and sequence are required"},
      {"sequence missing", with("sequence", std::nullopt), "Tooltip owner and sequence are required"},
      {"fractional sequence", with("sequence", Json(1.9)), nullptr},
      {"empty text", with("text", Json("")), "Invalid tooltip text"},
      {"4097 characters", with("text", Json(longest + "a")), "Invalid tooltip text"},
      {"4096 characters", with("text", Json(longest)), nullptr},
      {"4096 combined characters", with("text", Json(combined)), nullptr},
      {"text number", with("text", Json(5)), "Invalid tooltip text"},
      {"text null", with("text", Json(nullptr)), nullptr},
      {"text absent", with("text", std::nullopt), nullptr},
      {"dark missing", with("dark", std::nullopt), "Tooltip appearance is required"},
      {"dark as number", with("dark", Json(1)), "Tooltip appearance is required"},
  };
  for (const auto& c : cases) {
    const auto parsed = parseTooltipRequest(c.params);
    if (c.error) {
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.name;
      EXPECT_EQ(std::get<std::string>(parsed), c.error) << c.name;
    } else {
      EXPECT_TRUE(std::holds_alternative<TooltipRequest>(parsed)) << c.name << ": " << std::get<std::string>(parsed);
    }
  }
  // The owner check comes before the appearance check.
  Params noOwnerNoDark{{"sequence", Json(1)}};
  EXPECT_EQ(std::get<std::string>(parseTooltipRequest(noOwnerNoDark)), "Tooltip owner and sequence are required");
  const auto fractional = std::get<TooltipRequest>(parseTooltipRequest(with("sequence", Json(1.9))));
  EXPECT_EQ(fractional.sequence, 1u);
  EXPECT_FALSE(std::get<TooltipRequest>(parseTooltipRequest(with("text", Json(nullptr)))).text);
}

TEST(TooltipRequestTest, OwnerFrameIsARectangleOfFourNumbersWithAPositiveSize) {
  struct Case {
    const char* name;
    Json value;
    std::variant<std::optional<UpRect>, std::string> outcome;
  };
  const std::vector<Case> cases = {
      {"integers", {{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}, UpRect{1, 2, 3, 4}},
      {"floats", {{"x", 1.5}, {"y", -2}, {"width", 3.25}, {"height", 4}}, UpRect{1.5, -2, 3.25, 4}},
      {"null", Json(nullptr), std::optional<UpRect>()},
      {"width 0", {{"x", 1}, {"y", 2}, {"width", 0}, {"height", 4}},
       "ownerFrame.width: invalid value: integer `0`, expected a number above 0"},
      {"string coordinate", {{"x", "1"}, {"y", 2}, {"width", 3}, {"height", 4}},
       "ownerFrame.x: invalid type: string \"1\", expected a number"},
      {"missing height", {{"x", 1}, {"y", 2}, {"width", 3}}, "missing field `ownerFrame.height`"},
      {"not an object", Json::array({1, 2, 3, 4}), "ownerFrame: invalid type: sequence, expected an object"},
  };
  for (const auto& c : cases) {
    const auto parsed =
        parseTooltipRequest(Params{{"ownerId", Json(7)}, {"sequence", Json(1)}, {"dark", Json(true)}, {"ownerFrame", c.value}});
    if (const auto* frame = std::get_if<std::optional<UpRect>>(&c.outcome)) {
      ASSERT_TRUE(std::holds_alternative<TooltipRequest>(parsed)) << c.name;
      EXPECT_EQ(std::get<TooltipRequest>(parsed).ownerFrame, *frame) << c.name;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.name;
      EXPECT_EQ(std::get<std::string>(parsed), std::get<std::string>(c.outcome)) << c.name;
    }
  }
}

TEST(TooltipPlacementTest, PanelGoesUnderTheOwnerElseAboveElseBesideIt) {
  const TooltipScreen screen{{0, 0, 1000, 800}, {0, 0, 1000, 780}};
  const TooltipScreen docked{{0, 0, 1000, 800}, {0, 20, 1000, 760}};
  const UpSize size{100, 30};
  struct Case {
    const char* name;
    UpPoint point;
    std::optional<UpRect> owner;
    TooltipScreen screen;
    UpPoint origin;
  };
  const std::vector<Case> cases = {
      {"under the owner", {200, 400}, UpRect{100, 300, 400, 200}, screen, {212, 266}},
      {"owner near the bottom: above it", {200, 100}, UpRect{100, 10, 400, 200}, screen, {212, 214}},
      {"no room above or below: right", {200, 400}, UpRect{100, 0, 400, 780}, screen, {504, 385}},
      {"no room right: left", {600, 400}, UpRect{300, 0, 650, 780}, screen, {196, 385}},
      {"no room anywhere: under the mouse", {200, 400}, UpRect{0, 0, 950, 780}, screen, {212, 352}},
      {"no owner near the bottom: above the mouse", {200, 5}, std::nullopt, docked, {212, 23}},
      {"owner on no screen counts as none", {200, 400}, UpRect{2000, 0, 100, 100}, screen, {212, 352}},
      {"null owner counts as none", {200, 400}, UpRect::null(), screen, {212, 352}},
      {"right edge", {950, 400}, std::nullopt, screen, {900, 352}},
      {"clamped under the top", {200, 900}, std::nullopt, screen, {212, 750}},
  };
  for (const auto& c : cases) {
    const UpPoint origin = panelOrigin(size, c.point, c.owner, c.screen);
    EXPECT_DOUBLE_EQ(origin.x, c.origin.x) << c.name;
    EXPECT_DOUBLE_EQ(origin.y, c.origin.y) << c.name;
  }
  EXPECT_EQ(maximumLabelWidth(screen), 360);
  EXPECT_EQ(maximumLabelWidth({{0, 0, 200, 100}, {0, 0, 200, 100}}), 176);
  EXPECT_EQ(maximumLabelWidth({{0, 0, 10, 100}, {0, 0, 10, 100}}), 1);
}

class SyntheticDevices final : public IOSDeviceSource {
 public:
  std::vector<CaptureDeviceEntry> devices() override {
    return {{"1", "Alice's iPhone"}, {"2", "Webcam"}, {"3", "IPAD Pro"}, {"4", "Capture Card"}, {"5", "myiphone"}};
  }
};

TEST(RecordingControlDevicesTest, OnlyIPhonesAndIPadsAreListed) {
  test::qt_app();
  test::RecordingLineWriter out;
  RecordingControlModule system(out);
  system.handle("listIOSDevices", std::nullopt, "d1");
  EXPECT_TRUE(out.lines().empty()) << "answered from the main queue";
  ASSERT_TRUE(test::run_until([&] { return !out.lines().empty(); }));
  EXPECT_EQ(out.single(), (Json{{"id", "d1"}, {"success", true}, {"result", {{"devices", Json::array()}}}}));

  out.clear();
  RecordingControlModule synthetic(out, std::make_shared<SyntheticDevices>());
  synthetic.handle("listIOSDevices", std::nullopt, "d2");
  ASSERT_TRUE(test::run_until([&] { return !out.lines().empty(); }));
  EXPECT_EQ(out.single()["result"]["devices"],
            Json::parse(R"([{"id":"1","label":"Alice's iPhone"},{"id":"3","label":"IPAD Pro"},{"id":"5","label":"myiphone"}])"));
}

TEST(RecordingControlDevicesTest, InvalidTooltipIsAnsweredAtOnce) {
  test::qt_app();
  test::RecordingLineWriter out;
  RecordingControlModule module(out);
  module.handle("setTooltip", Params{{"ownerId", Json(1)}, {"sequence", Json(1)}, {"text", Json("")}}, "t1");
  EXPECT_EQ(out.single(), (Json{{"id", "t1"},
                                {"success", false},
                                {"error", {{"code", "INVALID_PARAMS"}, {"message", "Invalid tooltip text"}}}}));
}

}  // namespace
}  // namespace marvokel::daemon
