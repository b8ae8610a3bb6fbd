#include "common/json/PrettyWriter.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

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
      {Json(1e15), "1e+15"},
      {Json(123456789012345.0), "123456789012345.0"},
      {Json(0.0001), "0.0001"},
      {Json(-1.5e-5), "-1.5e-05"},
      {Json(5e-324), "5e-324"},
      // Fewest digits that read back (a Grisu-style writer gives 17 here).
      {Json(190.2235649546828), "190.2235649546828"},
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

TEST(JsonWritePretty, EveryFloatReadsBackExactlyAndKeepsItsKind) {
  std::mt19937_64 bits(7);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t b = bits();
    double d;
    std::memcpy(&d, &b, sizeof d);
    if (!std::isfinite(d)) continue;
    const std::string text = format_float(d);
    auto back = parse_strict(text);
    ASSERT_TRUE(back) << text;
    ASSERT_TRUE(back->is_number_float()) << text;
    ASSERT_EQ(back->get<double>(), d) << text;
  }
}

TEST(JsonWritePretty, EscapesStringsAndReplacesInvalidUtf8) {
  Json v = std::string("q\"\\\n\x01 \xC3\xA9 \xFF");
  EXPECT_EQ(write_pretty(v), "\"q\\\"\\\\\\n\\u0001 \xC3\xA9 \xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace marvokel::json
