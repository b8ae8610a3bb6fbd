#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include "app/theme/color/Color.h"
#include "app/theme/color/FixedColors.h"

namespace marvokel::color {
namespace {

constexpr float kTolerance = 1e-4f;

void expect_rgba_near(const Rgba& actual, const Rgba& expected, const std::string& context, float tolerance = kTolerance) {
  EXPECT_NEAR(actual.r, expected.r, tolerance) << context;
  EXPECT_NEAR(actual.g, expected.g, tolerance) << context;
  EXPECT_NEAR(actual.b, expected.b, tolerance) << context;
  EXPECT_NEAR(actual.a, expected.a, tolerance) << context;
}

struct ParseCase {
  const char* text;
  Rgba expected;
};

TEST(ParseCssColor, ReadsEachFormAndFallsBackToBlackOrTransparent) {
  const Rgba red{1, 0, 0, 1};
  const ParseCase cases[] = {
      {" #FF0000 ", red},
      {"\t#ff0000\n", red},
      {"#f00", kOpaqueBlack},                       // no short form
      {"#ff000080", {1, 0, 0, 128.0f / 255.0f}},
      {"#gg0000", {0, 0, 0, 1}},                    // a bad pair reads as 0
      {"#ff0000zz", {1, 0, 0, 0}},                  // also the alpha pair
      {"ff0000", kOpaqueBlack},                     // hex needs its "#" here
      {"oklch(0.7 0.1)", kOpaqueBlack},             // two components
      {"oklch(0.7 0.1 deg)", kOpaqueBlack},
      {"oklch(none 0 0)", kOpaqueBlack},
      {"oklch(NoNe 0 0)", kOpaqueBlack},
      {"oklch(1.2 0.1 30)", {1, 1, 1, 1}},          // lightness beyond white
      {"oklch(-0.5 0.1 30)", kOpaqueBlack},
      {"oklch(1 0 0 / 2)", {1, 1, 1, 1}},           // alpha clamps
      {"oklch(1 0 0 / bogus)", {1, 1, 1, 1}},       // unreadable alpha stays 1
      {"oklch(1 0 0 / 25%)", {1, 1, 1, 0.25f}},
      {"rgb(255, 0, 0)", red},
      {"rgba(255 0 0 / 0.5)", {1, 0, 0, 0.5f}},
      {"rgb(255,,0,0)", red},
      {"rgb(300, -5, 0)", red},                     // components clamp
      {"rgba(0, 0, 255, 7)", {0, 0, 1, 1}},
      {"rgb(0 0 255 / x / 0.25)", {0, 0, 1, 0.25f}},  // unreadable pieces are skipped
      {"rgb(+51, 102.0, 1e2)", {0.2f, 0.4f, 100.0f / 255.0f, 1}},
      {"rgb(10, 20)", kOpaqueBlack},
      {"rgb(inf, 0, 0, 1)", {0, 0, 1.0f / 255.0f, 1}},  // not a number: the rest shift up
      {"oklch(0.5 inf 30)", kOpaqueBlack},          // must not hang the gamut search
      {"rgb", kOpaqueBlack},
      {"hsl(0 100% 50%)", kOpaqueBlack},
      {"white", {1, 1, 1, 1}},
      {"White", kOpaqueBlack},
      {"black", kOpaqueBlack},
      {"transparent", kTransparent},
      {" none ", kTransparent},
      {"", kOpaqueBlack},
      {"red", kOpaqueBlack},
  };
  for (const auto& c : cases) expect_rgba_near(parse_css_color(c.text), c.expected, c.text);
}

TEST(ParseCssColor, OklchPercentagesAndAlpha) {
  // A chroma percentage is of 0.4, a lightness percentage of 1.
  EXPECT_EQ(parse_css_color("oklch(0.7 40% 200)"), parse_css_color("oklch(0.7 0.16 200)"));
  EXPECT_EQ(parse_css_color("oklch(70% 0.1 200)"), parse_css_color("oklch(0.7 0.1 200)"));
  EXPECT_NEAR(parse_css_color("oklch(0.7 0.1 200 / 50%)").a, 0.5f, 1e-6f);
  // Components after the third are ignored.
  EXPECT_EQ(parse_css_color("oklch(0.7 0.1 200 9)"), parse_css_color("oklch(0.7 0.1 200)"));
  // The colour is the published Oklab point: oklch(0.7 0.1 200) has a = C cos h, b = C sin h.
  const Oklab lab = srgb_to_oklab(parse_css_color("oklch(0.7 0.1 200)"));
  const float h = 200.0f * std::numbers::pi_v<float> / 180.0f;
  EXPECT_NEAR(lab.l, 0.7f, 1e-3f);
  EXPECT_NEAR(lab.a, 0.1f * std::cos(h), 1e-3f);
  EXPECT_NEAR(lab.b, 0.1f * std::sin(h), 1e-3f);
}

TEST(ParseHex, AcceptsSixOrEightDigitsWithOrWithoutHash) {
  expect_rgba_near(parse_hex("00ff80"), {0, 1, 128.0f / 255.0f, 1}, "no hash");
  expect_rgba_near(parse_hex(" #0000ff40 "), {0, 0, 1, 64.0f / 255.0f}, "eight digits");
  expect_rgba_near(parse_hex("##00ff80"), kOpaqueBlack, "only one hash is dropped");
  expect_rgba_near(parse_hex("#00ff8"), kOpaqueBlack, "five digits");
}

TEST(Oklab, PublishedReferenceValues) {
  // Reference points of the published Oklab space.
  struct Case {
    Rgba srgb;
    Oklab lab;
  } const cases[] = {
      {{1, 1, 1, 1}, {1.0f, 0.0f, 0.0f, 1}},
      {{1, 0, 0, 1}, {0.627955f, 0.224863f, 0.125846f, 1}},
      {{0, 1, 0, 1}, {0.866440f, -0.233888f, 0.179498f, 1}},
      {{0, 0, 1, 1}, {0.452014f, -0.032457f, -0.311528f, 1}},
  };
  for (const auto& c : cases) {
    const Oklab lab = srgb_to_oklab(c.srgb);
    EXPECT_NEAR(lab.l, c.lab.l, 2e-4f);
    EXPECT_NEAR(lab.a, c.lab.a, 2e-4f);
    EXPECT_NEAR(lab.b, c.lab.b, 2e-4f);
    expect_rgba_near(oklab_to_srgb(lab), c.srgb, "round trip", 2e-4f);
  }
}

TEST(Oklab, RoundTripKeepsEveryEightBitGrey) {
  for (int v = 0; v < 256; ++v) {
    const float x = static_cast<float>(v) / 255.0f;
    const Rgba back = oklab_to_srgb(srgb_to_oklab({x, x, x, 0.5f}));
    expect_rgba_near(back, {x, x, x, 0.5f}, std::to_string(v), 1e-4f);
  }
}

TEST(Oklab, OutOfGamutKeepsLightnessAndHueAndLosesChroma) {
  for (float hue : {0.0f, 90.0f, 150.0f, 264.0f, 330.0f}) {
    const float rad = hue * 0.017453292f;
    const Oklab wanted{0.7f, 0.35f * std::cos(rad), 0.35f * std::sin(rad), 0.8f};
    const Rgba raw = oklab_to_srgb_unmapped(wanted);
    auto outside = [](float v) { return v < 0.0f || v > 1.0f; };
    ASSERT_TRUE(outside(raw.r) || outside(raw.g) || outside(raw.b)) << "probe must be out of gamut: " << hue;
    const Rgba mapped = oklab_to_srgb(wanted);
    for (float channel : {mapped.r, mapped.g, mapped.b}) {
      EXPECT_GE(channel, 0.0f);
      EXPECT_LE(channel, 1.0f);
    }
    EXPECT_FLOAT_EQ(mapped.a, 0.8f);
    const Oklab got = srgb_to_oklab(mapped);
    EXPECT_NEAR(got.l, 0.7f, 0.02f) << hue;
    EXPECT_LT(std::hypot(got.a, got.b), 0.35f) << hue;
    EXPECT_GT(std::hypot(got.a, got.b), 0.05f) << hue;
    const float got_hue = std::atan2(got.b, got.a) / 0.017453292f;
    EXPECT_NEAR(std::remainder(got_hue - hue, 360.0f), 0.0f, 4.0f) << hue;
  }
  expect_rgba_near(oklab_to_srgb({1.0f, 0.3f, 0.0f, 2.0f}), {1, 1, 1, 1}, "L >= 1 is white, alpha clamps");
  expect_rgba_near(oklab_to_srgb({0.0f, 0.3f, 0.0f, -1.0f}), {0, 0, 0, 0}, "L <= 0 is black");
  EXPECT_NEAR(srgb_to_oklab(parse_css_color("oklch(0.5 1e30 30)")).l, 0.5f, 0.02f) << "huge chroma";
  const float inf = std::numeric_limits<float>::infinity();
  expect_rgba_near(oklab_to_srgb({0.5f, inf, 0.0f, 1.0f}), kOpaqueBlack, "non-finite input");
  expect_rgba_near(oklab_to_srgb({0.5f, std::nanf(""), 0.0f, 1.0f}), kOpaqueBlack, "NaN input");
}

TEST(Mix, WeightsAlphaAndPremultiplication) {
  const Rgba red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  expect_rgba_near(mix(red, blue, 0, 0), kTransparent, "both weights zero");
  expect_rgba_near(mix(red, blue, 100, 0), red, "all of A");
  expect_rgba_near(mix_percent(red, kTransparent, 40), {1, 0, 0, 0.4f}, "with transparent keeps the colour");
  // A colour without alpha adds no colour, only its weight in alpha.
  expect_rgba_near(mix_percent(red, {0, 0, 1, 0}, 50), {1, 0, 0, 0.5f}, "premultiplied");
  expect_rgba_near(mix_percent(red, blue, 30), mix_percent(blue, red, 70), "symmetric");
  // Weights are normalised by their sum.
  expect_rgba_near(mix(red, blue, 90, 2), mix_percent(red, blue, 9000.0f / 92.0f), "normalised", 1e-5f);
  expect_rgba_near(mix(red, blue, 150, 50), mix_percent(red, blue, 75), "over 100", 1e-5f);
  // Halfway between black and white in Oklab is L 0.5, sRGB 99/255.
  EXPECT_EQ(quantize_to_hsla(mix_texts("black", "white", 50)).rgba8(), (std::array<std::uint8_t, 4>{99, 99, 99, 255}));
  expect_rgba_near(with_alpha_percent(blue, 52), {0, 0, 1, 0.52f}, "at 52 % alpha");
}

TEST(QuantizeToHsla, StandardHslOfTheEightBitValue) {
  struct Case {
    Rgba in;
    Hsla out;
  } const cases[] = {
      {{1, 0, 0, 1}, {0, 1, 0.5f, 1}},
      {{0, 1, 0, 1}, {120, 1, 0.5f, 1}},
      {{0, 0, 1, 0.5f}, {240, 1, 0.5f, 128.0f / 255.0f}},  // 127.5 rounds away from zero
      {{1, 0, 1, 1}, {300, 1, 0.5f, 1}},
      {{0.5f, 0.5f, 0.5f, 1}, {0, 0, 128.0f / 255.0f, 1}},
      {{1.4f, -0.2f, 0, 1}, {0, 1, 0.5f, 1}},               // out-of-range channels clamp
      {{1, 1, 1, 1}, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    const Hsla h = quantize_to_hsla(c.in);
    EXPECT_NEAR(h.h, c.out.h, 1e-3f);
    EXPECT_NEAR(h.s, c.out.s, 1e-5f);
    EXPECT_NEAR(h.l, c.out.l, 1e-5f);
    EXPECT_NEAR(h.a, c.out.a, 1e-6f);
  }
}

TEST(QuantizeToHsla, EveryEightBitColourSurvivesTheHslRoundTrip) {
  for (int r = 0; r < 256; r += 3) {
    for (int g = 0; g < 256; g += 5) {
      for (int b = 0; b < 256; b += 7) {
        const std::array<std::uint8_t, 4> rgba{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                               static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(r ^ b)};
        const Hsla h = quantize_to_hsla({r / 255.0f, g / 255.0f, b / 255.0f, (r ^ b) / 255.0f});
        ASSERT_EQ(h.rgba8(), rgba) << r << "," << g << "," << b;
      }
    }
  }
}

TEST(FixedColors, HexValuesAndAlphaVariants) {
  using Bytes = std::array<std::uint8_t, 4>;
  EXPECT_EQ(orange().rgba8(), (Bytes{0xf9, 0x73, 0x16, 0xff}));
  EXPECT_EQ(purple().rgba8(), (Bytes{0xa8, 0x55, 0xf7, 0xff}));
  EXPECT_EQ(light_red().rgba8(), (Bytes{0xf8, 0x71, 0x71, 0xff}));
  EXPECT_EQ(red().rgba8(), (Bytes{0xef, 0x44, 0x44, 0xff}));
  EXPECT_EQ(blue().rgba8(), (Bytes{0x3b, 0x82, 0xf6, 0xff}));
  EXPECT_EQ(green().rgba8(), (Bytes{0x22, 0xc5, 0x5e, 0xff}));
  EXPECT_EQ(black_alpha(0.3f).rgba8(), (Bytes{0, 0, 0, 77}));
  EXPECT_EQ(white_alpha(1.0f).rgba8(), (Bytes{255, 255, 255, 255}));
  EXPECT_EQ(red_alpha(0.5f).rgba8(), (Bytes{0xef, 0x44, 0x44, 128}));
  EXPECT_EQ(green_alpha(0.0f).rgba8(), (Bytes{0x22, 0xc5, 0x5e, 0}));
  EXPECT_EQ(hex_to_toolkit("#3b82f6"), blue());
}

// The two readers share keywords, hex digits and numbers but keep their own
// rules: the theme's never fails and knows oklch(), the canvas's refuses
// what it cannot read and knows short hex and percentages.
TEST(ColorReaders, EachKeepsItsOwnRulesOnTheSameTexts) {
  using Bytes = std::array<std::uint8_t, 4>;
  struct Case {
    const char* text;
    Rgba css;
    std::optional<Bytes> canvas;
  };
  const Case cases[] = {
      {" transparent ", kTransparent, Bytes{0, 0, 0, 0}},
      {"white", {1, 1, 1, 1}, Bytes{255, 255, 255, 255}},
      {"White", kOpaqueBlack, std::nullopt},
      {"#ff000080", {1, 0, 0, 128.0f / 255.0f}, Bytes{255, 0, 0, 128}},
      {"#abc", kOpaqueBlack, Bytes{0xaa, 0xbb, 0xcc, 255}},
      {"#gg0000", {0, 0, 0, 1}, std::nullopt},
      {"rgb(255 0 0)", {1, 0, 0, 1}, std::nullopt},
      {"rgb(100%, 0, 0)", kOpaqueBlack, Bytes{255, 0, 0, 255}},
      {"rgb(inf, 0, 0)", kOpaqueBlack, Bytes{255, 0, 0, 255}},
      {"rgb(+51, 0, 0)", {0.2f, 0, 0, 1}, Bytes{51, 0, 0, 255}},
      {"rgb(+-51, 0, 0, 1)", {0, 0, 1.0f / 255.0f, 1}, std::nullopt},  // one sign at most
      {"rgba(0, 0, 0, 0.75)", {0, 0, 0, 0.75f}, Bytes{0, 0, 0, 191}},
      {"oklch(1 0 0)", {1, 1, 1, 1}, std::nullopt},
      {"", kOpaqueBlack, std::nullopt},
  };
  for (const Case& c : cases) {
    expect_rgba_near(parse_css_color(c.text), c.css, c.text);
    const auto canvas = parse_color(c.text);
    EXPECT_EQ(canvas ? std::optional(canvas->to_rgba8()) : std::nullopt, c.canvas) << c.text;
  }
}

}  // namespace
}  // namespace marvokel::color
