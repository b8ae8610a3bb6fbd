#include "common/json/RecordFields.h"

#include <array>

#include <gtest/gtest.h>

#include "common/json/Json.h"

namespace marvokel::json {
namespace {

constexpr std::array<std::string_view, 3> kKeys{"id", "start", "label"};

struct Sample {
  std::string id;
  double start = 0;
  std::optional<std::string> label;
};

std::expected<Sample, std::string> read_sample(const Json& value) {
  auto fields = RecordFields::read(value, "struct Sample", kKeys);
  if (!fields) return std::unexpected(fields.error());
  Sample out;
  auto id = fields->required(0);
  if (!id) return std::unexpected(id.error());
  if (auto r = read_text(*id, out.id); !r) return std::unexpected(r.error());
  if (auto r = read_number((*fields)[1], out.start); !r) return std::unexpected(r.error());
  if (auto r = read_optional_text((*fields)[2], out.label); !r) return std::unexpected(r.error());
  return out;
}

TEST(RecordFields, ObjectsAndPositionalArraysReadAlike) {
  struct Case {
    const char* text;
    const char* id;
    double start;
    std::optional<std::string> label;
  } cases[] = {
      {R"({"id":"a","start":2,"label":"x"})", "a", 2.0, "x"},
      {R"({"label":null,"extra":{"deep":[1]},"id":"a"})", "a", 0.0, std::nullopt},
      {R"(["a", 1.5])", "a", 1.5, std::nullopt},
      {R"(["a", 1.5, "x"])", "a", 1.5, "x"},
  };
  for (const auto& c : cases) {
    auto sample = read_sample(Json::parse(c.text));
    ASSERT_TRUE(sample) << c.text << ": " << sample.error();
    EXPECT_EQ(sample->id, c.id) << c.text;
    EXPECT_EQ(sample->start, c.start) << c.text;
    EXPECT_EQ(sample->label, c.label) << c.text;
  }
}

TEST(RecordFields, WrongShapesAndTypesFailWithTheirReason) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"("a")", "invalid type: string \"a\", expected struct Sample"},
      {R"(null)", "invalid type: null, expected struct Sample"},
      {R"({"start":1})", "missing field `id`"},
      {R"([])", "invalid length 0, expected struct Sample with 3 elements"},
      {R"(["a",1,"x",4])", "invalid length 4, expected struct Sample with 3 elements"},
      {R"({"id":"a","start":"1"})", "invalid type: string \"1\", expected f64"},
      {R"({"id":"a","start":null})", "invalid type: null, expected f64"},
      {R"({"id":1})", "invalid type: integer `1`, expected a string"},
      {R"({"id":"a","label":false})", "invalid type: boolean `false`, expected a string"},
  };
  for (const auto& c : cases) {
    auto sample = read_sample(Json::parse(c.text));
    ASSERT_FALSE(sample) << c.text;
    EXPECT_EQ(sample.error(), c.error) << c.text;
  }
}

TEST(RecordFields, FlagsAcceptOnlyBooleans) {
  bool flag = true;
  const Json f = false, one = 1;
  EXPECT_TRUE(read_flag(&f, flag));
  EXPECT_FALSE(flag);
  EXPECT_FALSE(read_flag(&one, flag));
  EXPECT_TRUE(read_flag(nullptr, flag));  // missing: unchanged
  EXPECT_FALSE(flag);
  std::optional<double> number = 3.0;
  const Json null;
  EXPECT_TRUE(read_optional_number(&null, number));
  EXPECT_FALSE(number);
}

}  // namespace
}  // namespace marvokel::json
