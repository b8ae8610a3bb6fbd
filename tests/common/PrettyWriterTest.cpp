#include "common/json/PrettyWriter.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace marvokel::json {
namespace {

TEST(JsonWritePretty, IndentsTwoSpacesAndWritesEmptyContainersOnOneLine) {
  Json v = Json::object();
  v["b"] = Json::object();
  v["a"] = Json::array();
  v["n"] = {{"x", nullptr}, {"y", Json::array({true, "s/t"})}};
  EXPECT_EQ(write_pretty(v),
            "{\n"
            "  \"b\": {},\n"
            "  \"a\": [],\n"
            "  \"n\": {\n"
            "    \"x\": null,\n"
            "    \"y\": [\n"
            "      true,\n"
            "      \"s/t\"\n"
            "    ]\n"
            "  }\n"
            "}");
}

TEST(JsonWritePretty, FloatsKeepAFractionIntegersDoNotAndNonFiniteIsNull) {
  struct Case {
    Json value;
    const char* text;
  };
  const Case cases[] = {
      {Json(50.0), "50.0"},
      {Json(0.4), "0.4"},
      {Json(0.1 + 0.2), "0.30000000000000004"},
      {Json(-0.0), "-0.0"},
      {Json(1e300), "1e+300"},
      {Json(50), "50"},
      {Json(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Json(std::nan("")), "null"},
      {Json(std::numeric_limits<double>::infinity()), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_pretty(c.value), c.text);
    // What we write reads back as the same value and kind.
    if (c.value.is_number() && std::isfinite(c.value.get<double>())) {
      auto back = parse_strict(write_pretty(c.value));
      ASSERT_TRUE(back) << back.error();
      EXPECT_EQ(*back, c.value) << c.text;
      EXPECT_EQ(back->is_number_float(), c.value.is_number_float()) << c.text;
    }
  }
}

TEST(JsonWritePretty, EscapesStringsAndReplacesInvalidUtf8) {
  Json v = std::string("q\"\\\n\x01 \xC3\xA9 \xFF");
  EXPECT_EQ(write_pretty(v), "\"q\\\"\\\\\\n\\u0001 \xC3\xA9 \xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace marvokel::json
