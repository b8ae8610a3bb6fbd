#include "common/json/PrettyWriter.h"
#include "common/json/Json.h"
#include "common/json/RyuLayout.h"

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

namespace marvokel::json {
namespace {

TEST(JsonFormatFloatRyu, LaysOutShortestDigitsAsTheRyuPrinterDoes) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {100.0, "100.0"},
      {2.5, "2.5"},
      {-1.25, "-1.25"},
      {0.1, "0.1"},
      {0.3, "0.3"},
      {1.2, "1.2"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.000012, "0.000012"},
      {1e-6, "1e-6"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1e15, "1000000000000000.0"},
      {1234567890123456.0, "1234567890123456.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {-2e20, "-2e20"},
      {123456.789, "123456.789"},
      {5.333333333333333, "5.333333333333333"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_float_ryu(c.value), c.text) << c.text;
}

TEST(JsonFormatFloatRyu, ReadsBackExactly) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    std::uint64_t bits = random();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string text = format_float_ryu(value);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
  }
}

TEST(JsonWritePretty, RyuLayoutOnlyChangesFloats) {
  Json v = {{"small", 1e-7}, {"big", 1e15}, {"whole", 2}, {"text", "1e-7"}};
  EXPECT_EQ(write_pretty_ryu(v),
            "{\n  \"small\": 1e-7,\n  \"big\": 1000000000000000.0,\n  \"whole\": 2,\n  \"text\": \"1e-7\"\n}");
  EXPECT_NE(write_pretty(v), write_pretty_ryu(v));
}

}  // namespace
}  // namespace marvokel::json
