#include "app/theme/color/Color.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace marvokel::color {
namespace {

using Bytes = std::array<std::uint8_t, 4>;

std::optional<Bytes> bytes(std::string_view text) {
  const auto c = parse_color(text);
  if (!c) return std::nullopt;
  return c->to_rgba8();
}

TEST(ParseColor, Table) {
  struct Case {
    std::string text;
    std::optional<Bytes> expected;
  };
  const Case cases[] = {
      // keywords, exact spelling only
      {"transparent", Bytes{0, 0, 0, 0}},
      {"none", Bytes{0, 0, 0, 0}},
      {"black", Bytes{0, 0, 0, 255}},
      {"white", Bytes{255, 255, 255, 255}},
      {"  white\t", Bytes{255, 255, 255, 255}},
      {"White", std::nullopt},
      {"red", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      // hexadecimal
      {" #FFF ", Bytes{255, 255, 255, 255}},
      {"#abc", Bytes{0xaa, 0xbb, 0xcc, 255}},
      {"#aabbcc", Bytes{0xaa, 0xbb, 0xcc, 255}},
      {"#1234", Bytes{0x11, 0x22, 0x33, 0x44}},
      {"#FF3B30", Bytes{255, 59, 48, 255}},
      {"#ffffff80", Bytes{255, 255, 255, 128}},
      {"#12345", std::nullopt},
      {"#1234567", std::nullopt},
      {"#123456789", std::nullopt},
      {"#GGG", std::nullopt},
      {"#", std::nullopt},
      {"#ab c", std::nullopt},
      // functional
      {"rgb(255,0,0)", Bytes{255, 0, 0, 255}},
      {"rgb(255 / 0 / 0)", Bytes{255, 0, 0, 255}},
      {"rgba(0, 0, 0, 0.75)", Bytes{0, 0, 0, 191}},
      {"rgba(0,0,0,50%)", Bytes{0, 0, 0, 128}},
      {"rgb(100%, 50%, 0%)", Bytes{255, 128, 0, 255}},
      {"rgb(50 %, 0, 0)", Bytes{128, 0, 0, 255}},
      {"rgb(300,-5,0)", Bytes{255, 0, 0, 255}},
      {"rgb(12.5, 1e2, 0.5)", Bytes{13, 100, 1, 255}},
      {"rgb(1, 2, 3 / 0.5)", Bytes{1, 2, 3, 128}},
      {"rgba(1, 2, 3, 2)", Bytes{1, 2, 3, 255}},
      {"rgb(1,,2,,3)", Bytes{1, 2, 3, 255}},
      {"rgba(1, 2, 3, 1, 99)", Bytes{1, 2, 3, 255}},
      {"rgb(1,2)", std::nullopt},
      {"rgb(1, x, 3)", std::nullopt},
      {"rgb(1, 2, 3", std::nullopt},
      {"rgb)1, 2, 3(", std::nullopt},
      {"rgb 1, 2, 3", std::nullopt},
      {"rgb(1, 2, 3%%)", std::nullopt},
      {"hsl(0, 0%, 0%)", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bytes(c.text), c.expected) << "text: '" << c.text << "'";
  }
}

TEST(ParseColor, ValuesAreBytesOver255) {
  const auto c = parse_color("#FF3B30");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->g, 59.0f / 255.0f);
  EXPECT_EQ(c->a, 1.0f);
}

TEST(ParseOr, FallsBackOnlyWhenNothingIsDescribed) {
  const canvas::ColorF fallback{0.1f, 0.2f, 0.3f, 0.4f};
  EXPECT_EQ(parse_or("", fallback), fallback);
  EXPECT_EQ(parse_or("#12345", fallback), fallback);
  EXPECT_EQ(parse_or("transparent", fallback), (canvas::ColorF{0, 0, 0, 0}));
}

}  // namespace
}  // namespace marvokel::color
