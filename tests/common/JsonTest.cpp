#include "common/json/Json.h"
#include "common/json/LastWins.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace marvokel::json {
namespace {

TEST(JsonParseStrict, AcceptsDocumentsAndKeepsIntegersApartFromFloats) {
  auto v = parse_strict(R"( {"a": 3, "b": 3.0, "c": -4, "d": [true, null, "x"], "e": {}} )");
  ASSERT_TRUE(v) << v.error();
  EXPECT_TRUE((*v)["a"].is_number_integer());
  EXPECT_TRUE((*v)["b"].is_number_float());
  EXPECT_TRUE((*v)["c"].is_number_integer());
  EXPECT_EQ((*v)["d"].size(), 3u);
  EXPECT_TRUE((*v)["e"].is_object());
  // Insertion order survives.
  std::string keys;
  for (const auto& [k, _] : v->items()) keys += k;
  EXPECT_EQ(keys, "abcde");
}

TEST(JsonParseStrict, RejectsMalformedAndAmbiguousInputSayingWhatAndWhereInWords) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"a":1,"a":2})", "duplicate key \"a\""},
      {R"({"o":{"k":1,"k":1}})", "duplicate key \"k\""},
      {R"({"a":1} x)", "invalid JSON at line 1, column 9: more text follows the end of the document"},
      {R"({"a":)", "invalid JSON at line 1, column 6: the text ends before the document is complete"},
      {"", "invalid JSON at line 1, column 1: the text ends before the document is complete"},
      {"[1,]", "invalid JSON at line 1, column 4: found ']' where a value should be"},
      {R"({"a" 1})", "invalid JSON at line 1, column 6: found a number where ':' should be"},
      {"NaN", "invalid JSON at line 1, column 1: a word that is no JSON value"},
      {"/* c */ 1", "invalid JSON at line 1, column 1: a comment, which JSON does not allow"},
      // Lines count from 1, columns in characters, not bytes.
      {"[\n  \"\xc3\xa9\", x]", "invalid JSON at line 2, column 8: a word that is no JSON value"},
      {"[\"a\nb\"]", "invalid JSON at line 1, column 4: a line break or control character inside a text value"},
      {"[-]", "invalid JSON at line 1, column 3: a number that is not written as JSON numbers are"},
      {"[1e999]", "invalid JSON at line 1, column 6: a number too large to read"},
  };
  for (const auto& c : cases) {
    auto v = parse_strict(c.text);
    ASSERT_FALSE(v) << c.text;
    EXPECT_EQ(v.error(), c.error) << c.text;
  }
}

TEST(JsonParseStrict, SameKeyInSiblingObjectsIsNotADuplicate) {
  auto v = parse_strict(R"([{"k":1},{"k":2}])");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ((*v)[1]["k"], 2);
}

TEST(JsonParseStrict, LastWinsKeepsTheLaterValueAtTheFirstPlace) {
  auto v = parse_last_wins(R"({"a":1,"b":{"x":1,"x":[2]},"a":{"c":3}})");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->dump(), R"({"a":{"c":3},"b":{"x":[2]}})");
  // Everything else stays strict.
  EXPECT_FALSE(parse_last_wins(R"({"a":1} x)"));
  EXPECT_FALSE(parse_strict(R"({"a":1,"a":2})"));
}

TEST(JsonParseStrict, NotingRepeatsNamesEachRepeatedKeyByItsPlace) {
  std::vector<KeyPath> repeated;
  auto v = parse_noting_repeats(R"({"a":1,"b":{"x":1,"x":2,"x":3},"l":[{"k":1},{"k":2,"k":3}],"a":4})", repeated);
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->dump(), R"({"a":4,"b":{"x":3},"l":[{"k":1},{"k":3}]})");
  EXPECT_EQ(repeated, (std::vector<KeyPath>{{"b", "x"}, {"l", "1", "k"}, {"a"}}));

  EXPECT_TRUE(parse_noting_repeats(R"({"a":{"b":1},"c":{"b":2}})", repeated));
  EXPECT_TRUE(repeated.empty());
  EXPECT_FALSE(parse_noting_repeats(R"({"a":1} x)", repeated));
}

TEST(JsonParseStrict, RefusesNestingBeyondTheLimit) {
  std::string ok(kMaxDepth, '[');
  ok += std::string(kMaxDepth, ']');
  EXPECT_TRUE(parse_strict(ok));

  std::string deep(kMaxDepth + 1, '[');
  deep += std::string(kMaxDepth + 1, ']');
  auto v = parse_strict(deep);
  ASSERT_FALSE(v);
  EXPECT_NE(v.error().find("nesting"), std::string::npos);
}

TEST(JsonWriteCompact, WritesTheWireForm) {
  struct Case {
    Json value;
    const char* expected;
  };
  const Case cases[] = {
      {Json{{"path", "/a/b"}}, R"({"path":"\/a\/b"})"},
      {Json{{"k", "é ✓"}}, "{\"k\":\"é ✓\"}"},
      {Json{{"b", 1}, {"a", 2}}, R"({"b":1,"a":2})"},
      {Json{{"x", 0.1}, {"y", 1e300}, {"z", -2.5}}, R"({"x":0.1,"y":1e+300,"z":-2.5})"},
      // The shortest digits that read back (one fewer than nlohmann's own output).
      {Json{{"x", 488.3653625685902}}, R"({"x":488.3653625685902})"},
      {Json::array({1.0, -2.0, 1e15, 123456.0}), R"([1.0,-2.0,1e+15,123456.0])"},
      {Json{{"a/b", Json::array({"/"})}}, R"({"a\/b":["\/"]})"},
      {Json::array({nullptr, true, "q\"\\"}), R"([null,true,"q\"\\"])"},
      {Json("tab\there"), R"("tab\there")"},
  };
  for (const auto& c : cases) {
    auto out = write_compact(c.value);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(*out, c.expected);
  }
}

TEST(JsonWriteCompact, PlainSolidusLeavesSlashesAndStillRefusesNonFiniteNumbers) {
  auto out = write_compact(Json{{"path", "/a/b"}}, Solidus::plain);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, R"({"path":"/a/b"})");
  EXPECT_FALSE(write_compact(Json{{"x", std::numeric_limits<double>::infinity()}}, Solidus::plain));
}

TEST(JsonWriteCompact, ReplacesInvalidUtf8InsteadOfFailing) {
  auto out = write_compact(Json("a\xff" "b"));
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "\"a\xEF\xBF\xBD" "b\"");
}

TEST(JsonWriteCompact, FailsOnNonFiniteNumbersAnywhere) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Json& value : {Json(nan), Json{{"a", {{"b", inf}}}}, Json::array({1, -inf})}) {
    EXPECT_FALSE(all_finite(value));
    EXPECT_FALSE(write_compact(value)) << value.dump();
  }
  EXPECT_TRUE(all_finite(Json{{"a", {1.5, 2}}}));
}

}  // namespace
}  // namespace marvokel::json
