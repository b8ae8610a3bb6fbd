#include <gtest/gtest.h>

#include <array>

#include "common/json/Json.h"
#include "common/json/ReadErrors.h"

namespace marvokel::json {
namespace {

TEST(ReadErrors, ValuesAreNamedByTheirJsonKind) {
  const std::vector<std::pair<Json, std::string_view>> cases = {
      {Json(nullptr), "null"},
      {Json(true), "boolean `true`"},
      {Json(-3), "integer `-3`"},
      {Json(std::uint64_t(18446744073709551615u)), "integer `18446744073709551615`"},
      {Json(2.5), "floating point `2.5`"},
      {Json("a\"b"), "string \"a\\\"b\""},
      {Json::array(), "sequence"},
      {Json::object(), "map"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(describe_value(value), text) << value.dump();
}

TEST(ReadErrors, MessageForms) {
  EXPECT_EQ(invalid_type(Json(3), "a string"), "invalid type: integer `3`, expected a string");
  EXPECT_EQ(missing_field("points"), "missing field `points`");
  EXPECT_EQ(duplicate_field("x"), "duplicate field `x`");
  EXPECT_EQ(invalid_length(3, "an array of length 4"), "invalid length 3, expected an array of length 4");
  constexpr std::array<std::string_view, 3> three = {"a", "b", "c"};
  constexpr std::array<std::string_view, 2> two = {"a", "b"};
  constexpr std::array<std::string_view, 1> one = {"a"};
  EXPECT_EQ(unknown_variant("z", three), "unknown variant `z`, expected one of `a`, `b`, `c`");
  EXPECT_EQ(unknown_variant("z", two), "unknown variant `z`, expected `a` or `b`");
  EXPECT_EQ(unknown_variant("z", one), "unknown variant `z`, expected `a`");
}

}  // namespace
}  // namespace marvokel::json
