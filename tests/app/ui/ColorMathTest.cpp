// The picker's colour conversions against Python's colorsys, the random
// colour against the published SplitMix64 outputs, and the popover's model.
#include "app/ui/color_picker/ColorMath.h"
#include "app/ui/color_picker/PopoverModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include <fmt/format.h>

#include "support/CommandOutput.h"

namespace marvokel::color_picker {
namespace {

TEST(ColorMath, GridRoundTripsExactlyAndAgreesWithColorsys) {
  const auto reference = test::command_output(fmt::format("python3 '{}'", MARVOKEL_HSV_REFERENCE));
  ASSERT_EQ(reference.status, 0);
  std::istringstream lines(reference.out);
  std::string hex, back;
  double h = 0, s = 0, v = 0;
  int count = 0;
  while (lines >> hex >> h >> s >> v >> back) {
    ++count;
    const Hsv ours = text_to_hsv(hex);
    EXPECT_NEAR(ours.h, h, 1e-3) << hex;
    EXPECT_NEAR(ours.s, s, 1e-6) << hex;
    EXPECT_NEAR(ours.v, v, 1e-6) << hex;
    EXPECT_EQ(hsv_to_text(ours), hex);
    // colorsys's own values come back to the same bytes through ours.
    EXPECT_EQ(hsv_to_text({static_cast<float>(h), static_cast<float>(s), static_cast<float>(v)}), back) << hex;
  }
  EXPECT_EQ(count, 4096);
}

TEST(ColorMath, ConversionEdges) {
  EXPECT_EQ(text_to_hsv("#808080"), (Hsv{0, 0, text_to_hsv("#808080").v}));
  EXPECT_EQ(text_to_hsv("#000000"), (Hsv{0, 0, 0}));
  EXPECT_EQ(hsv_to_text({360, 1, 1}), hsv_to_text({0, 1, 1}));
  EXPECT_EQ(hsv_to_text({360, 1, 1}), "#ff0000");
  EXPECT_EQ(hsv_to_text({-120, 1, 1}), "#0000ff");
  EXPECT_EQ(hsv_to_text({120, 1, 1}), "#00ff00");
  EXPECT_EQ(hsv_to_text(text_to_hsv("#FF0000")), "#ff0000");
  EXPECT_EQ(hsv_to_text(text_to_hsv("#AbCdEf")), "#abcdef");
  for (const char* broken : {"", "red-ish", "#12", "#gggggg"}) {
    EXPECT_EQ(text_to_hsv(broken), (Hsv{0, 0, 0})) << broken;
    EXPECT_EQ(hsv_to_text(text_to_hsv(broken)), "#000000") << broken;
  }
  // Values past the ends are clamped to a byte.
  EXPECT_EQ(hsv_to_text({0, 0, 1.2f}), "#ffffff");
}

std::string bytes_of(std::uint64_t z) {
  return fmt::format("#{:02x}{:02x}{:02x}", (z >> 40) & 0xff, (z >> 24) & 0xff, (z >> 8) & 0xff);
}

TEST(ColorMath, RandomColourIsTheFirstSplitMix64Output) {
  // Published SplitMix64 outputs: the first for state 1234567, and the first
  // for state 0 (the seed before the epoch).
  EXPECT_EQ(random_color_at(1234567), bytes_of(6457827717110365317ull));
  EXPECT_EQ(random_color_at(std::nullopt), bytes_of(16294208416658607535ull));
  EXPECT_EQ(random_color_at(0), random_color_at(std::nullopt));
  // The seed wraps: the state one gamma below 2^64 + 1234567.
  EXPECT_EQ(random_color_at(1234567 - kGoldenGamma), bytes_of(splitmix64_mix(1234567)));
}

TEST(ColorMath, ClockReadingInNanoseconds) {
  using namespace std::chrono;
  const system_clock::time_point t{duration_cast<system_clock::duration>(seconds(1'700'000'000) + nanoseconds(123))};
  EXPECT_EQ(nanoseconds_since_epoch(t), 1'700'000'000'000'000'123ull);
  EXPECT_EQ(nanoseconds_since_epoch(system_clock::time_point{} - seconds(1)), std::nullopt);
  EXPECT_EQ(nanoseconds_since_epoch(system_clock::time_point{}), 0u);
}

TEST(ColorMath, HexFieldAcceptsSixDigitsWithOrWithoutHash) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"#A0b1C2", "#a0b1c2"}, {"a0b1c2", "#a0b1c2"}, {"#a0b1c", std::nullopt}, {"#a0b1c2ff", std::nullopt},
      {"##a0b1c2", std::nullopt}, {"#a0b1cg", std::nullopt}, {"", std::nullopt}, {"white", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_hex_field(text), expected) << text;
}

TEST(PopoverModel, OpensNormalisedAndOnBlackForUnreadableText) {
  EXPECT_EQ(PopoverModel("#FF0000", {}, nullptr).field_text(), "#ff0000");
  EXPECT_EQ(PopoverModel("no colour", {}, nullptr).field_text(), "#000000");
  EXPECT_EQ(PopoverModel("no colour", {}, nullptr).color(), (Hsv{0, 0, 0}));
}

TEST(PopoverModel, AppliedColoursReachTheOwnerButNeverOverwriteTyping) {
  std::vector<std::string> told;
  auto callback = std::make_shared<const std::function<void(const std::string&)>>(
      [&told](const std::string& text) { told.push_back(text); });
  PopoverModel model("#112233", {"#ff0000"}, callback);

  EXPECT_EQ(model.apply({120, 1, 1}, false), "#00ff00");
  EXPECT_EQ(model.field_text(), "#00ff00");

  // Typing: half a colour is kept and applies nothing.
  EXPECT_FALSE(model.edit_field("#AB", true));
  EXPECT_EQ(model.field_text(), "#AB");
  // A colour from elsewhere while the field has focus leaves the typing alone.
  model.apply({240, 1, 1}, true);
  EXPECT_EQ(model.field_text(), "#AB");
  EXPECT_EQ(model.color(), (Hsv{240, 1, 1}));
  // A whole colour typed applies, and stays as typed.
  EXPECT_TRUE(model.edit_field("#ABCDEF", true));
  EXPECT_EQ(model.field_text(), "#ABCDEF");
  EXPECT_THAT(told, ::testing::ElementsAre("#00ff00", "#0000ff", "#abcdef"));
}

TEST(PopoverModel, StateTogglesOpenAndClosed) {
  PopoverState state;
  EXPECT_TRUE(state.toggle("#ffffff", {}, nullptr));
  ASSERT_NE(state.model(), nullptr);
  EXPECT_EQ(state.model()->field_text(), "#ffffff");
  EXPECT_FALSE(state.toggle("#000000", {}, nullptr));
  EXPECT_FALSE(state.is_open());
  EXPECT_TRUE(state.toggle("#010203", {}, nullptr));
  state.close();
  EXPECT_EQ(state.model(), nullptr);
}

}  // namespace
}  // namespace marvokel::color_picker
