#include "common/protocol/AnyCodable.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/json/Json.h"

namespace marvokel::protocol {
namespace {

AnyCodable parsed(const char* text) {
  auto v = json::parse_strict(text);
  EXPECT_TRUE(v) << text;
  return AnyCodable(*v);
}

TEST(AnyCodable, AccessorsFollowTheWireRules) {
  struct Case {
    const char* json;
    std::optional<std::int64_t> i;
    std::optional<double> d;
    std::optional<bool> b;
    std::optional<std::string> s;
  };
  const Case cases[] = {
      {"3", 3, 3.0, {}, {}},
      {"3.0", 3, 3.0, {}, {}},
      {"3.7", 3, 3.7, {}, {}},
      {"-3.7", -3, -3.7, {}, {}},
      {"1e300", {}, 1e300, {}, {}},
      {"-1e300", {}, -1e300, {}, {}},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), 9223372036854775807.0, {}, {}},
      {"9223372036854775808", {}, 9223372036854775808.0, {}, {}},
      {"true", {}, {}, true, {}},
      {"false", {}, {}, false, {}},
      {"1", 1, 1.0, {}, {}},
      {"0", 0, 0.0, {}, {}},
      {"\"3\"", {}, {}, {}, "3"},
      {"\"true\"", {}, {}, {}, "true"},
      {"null", {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    const AnyCodable v = parsed(c.json);
    EXPECT_EQ(v.intValue(), c.i) << c.json;
    EXPECT_EQ(v.doubleValue(), c.d) << c.json;
    EXPECT_EQ(v.boolValue(), c.b) << c.json;
    EXPECT_EQ(v.string(), c.s) << c.json;
  }
}

TEST(AnyCodable, WholeNumbersBecomeIntegersAndOthersDoubles) {
  EXPECT_TRUE(parsed("3.0").value().is_number_integer());
  EXPECT_TRUE(parsed("1e3").value().is_number_integer());
  EXPECT_TRUE(parsed("3.5").value().is_number_float());
  EXPECT_TRUE(parsed("1e300").value().is_number_float());
  // Nested values follow the same rule.
  const AnyCodable nested = parsed(R"({"a":[2.0,{"b":4.0}]})");
  EXPECT_TRUE(nested.value()["a"][0].is_number_integer());
  EXPECT_TRUE(nested.value()["a"][1]["b"].is_number_integer());
}

TEST(AnyCodable, NullAndContainersReadOnlyAsThemselves) {
  const AnyCodable null;
  EXPECT_TRUE(null.isNull());
  EXPECT_FALSE(null.array());
  EXPECT_FALSE(null.dict());
  EXPECT_FALSE(null.string());

  const AnyCodable array = parsed(R"([1, "x", null])");
  ASSERT_TRUE(array.array());
  EXPECT_EQ(array.array()->size(), 3u);
  EXPECT_EQ((*array.array())[1].string(), "x");
  EXPECT_FALSE(array.dict());
  EXPECT_FALSE(array.intValue());

  const AnyCodable object = parsed(R"({"k": 2.0})");
  ASSERT_TRUE(object.dict());
  EXPECT_EQ(object.dict()->at("k").intValue(), 2);
  EXPECT_FALSE(object.array());
}

TEST(AnyCodable, NonFiniteDoublesGiveNoInteger) {
  for (double d : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}) {
    const AnyCodable v{json::Json(d)};
    EXPECT_FALSE(v.intValue());
    ASSERT_TRUE(v.doubleValue());
  }
}

}  // namespace
}  // namespace marvokel::protocol
