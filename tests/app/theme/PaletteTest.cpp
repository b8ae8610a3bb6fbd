#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include <fmt/format.h>

#include "app/theme/Appearance.h"
#include "app/theme/Palette.h"

namespace marvokel::theme {
namespace {

using Bytes = std::array<std::uint8_t, 4>;
using Key = std::tuple<std::string, std::string, std::size_t>;

// The reference table written by palette_reference.py (computed apart from
// this code, in double precision).
std::map<Key, Bytes> read_reference() {
  std::ifstream in(std::string(MARVOKEL_FIXTURES_DIR) + "/theme/palettes.txt");
  std::map<Key, Bytes> table;
  std::string id, appearance, hex;
  std::size_t slot = 0;
  while (in >> id >> appearance >> slot >> hex) {
    const auto value = std::stoul(hex, nullptr, 16);
    table[{id, appearance, slot}] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                     static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  }
  return table;
}

std::string hex(const Bytes& b) { return fmt::format("{:02x}{:02x}{:02x}{:02x}", b[0], b[1], b[2], b[3]); }

TEST(BuildPalette, MatchesTheReferenceForEveryPresetAndAppearance) {
  const auto reference = read_reference();
  ASSERT_EQ(reference.size(), 13u * 2u * Palette::kSlotCount) << "fixture missing or incomplete";
  int exact = 0;
  for (const auto& preset : presets()) {
    for (const auto& [name, appearance] : {std::pair{"light", kLight}, std::pair{"dark", kDark}}) {
      const Palette palette = build_palette(appearance == kLight ? preset.light : preset.dark, appearance);
      for (std::size_t slot = 0; slot < Palette::kSlotCount; ++slot) {
        const Bytes want = reference.at({std::string(preset.id), name, slot});
        const Bytes got = palette[slot].rgba8();
        // Single-precision arithmetic may land one step off where the double
        // result sits on a rounding boundary.
        for (int i = 0; i < 4; ++i) {
          EXPECT_LE(std::abs(got[i] - want[i]), 1)
              << preset.id << ' ' << name << " slot " << slot << ": " << hex(got) << " vs " << hex(want);
        }
        exact += got == want;
      }
    }
  }
  EXPECT_GT(exact, static_cast<int>(reference.size() * 9 / 10)) << "too many slots off by one";
}

TEST(BuildPalette, SlotsTakenStraightFromThePreset) {
  const PresetColors& c = find_preset("nord").dark;
  const Palette p = build_palette(c, kDark);
  const std::pair<std::size_t, std::string_view> straight[] = {
      {0, c.background}, {1, c.text},   {2, c.surface}, {9, c.accent}, {10, c.on_accent}, {13, c.text},
      {20, c.panel},     {25, c.surface}, {26, c.surface}, {27, c.text}, {28, c.accent},   {29, c.on_accent},
  };
  for (const auto& [slot, text] : straight) EXPECT_EQ(p[slot], color::hex_to_toolkit(text)) << slot;
  EXPECT_EQ(p[3], p[31]);
  EXPECT_EQ(p[6], p[32]);
  EXPECT_EQ(p[8], p[30]);
  EXPECT_EQ(p[15], p[33]);
  EXPECT_EQ(p[35], color::hex_to_toolkit("oklch(0.65 0.24 26.65)"));
}

TEST(BuildPalette, MissingFieldIsDerivedFromBackgroundAndSurface) {
  PresetColors c = find_preset("default").light;
  ASSERT_TRUE(c.field);
  const Palette given = build_palette(c, kLight);
  EXPECT_EQ(given[21], color::hex_to_toolkit(*c.field));
  c.field.reset();
  const Palette derived = build_palette(c, kLight);
  EXPECT_EQ(derived[21], color::quantize_to_hsla(color::mix_texts(c.background, c.surface, 84)));
  EXPECT_NE(derived[21], given[21]);
  for (std::size_t slot = 0; slot < Palette::kSlotCount; ++slot) {
    if (slot != 21) {
      EXPECT_EQ(derived[slot], given[slot]) << slot;
    }
  }
}

TEST(BuildPalette, ContrastColourFollowsOnAccentIgnoringCase) {
  // White text on the accent: slot 11 darkens the accent; otherwise it lightens it.
  const Palette light = build_palette(find_preset("default").light, kLight);
  const Palette dark = build_palette(find_preset("default").dark, kDark);
  EXPECT_LT(color::srgb_to_oklab(light[11].to_rgba()).l, color::srgb_to_oklab(light[9].to_rgba()).l);
  EXPECT_GT(color::srgb_to_oklab(dark[11].to_rgba()).l, color::srgb_to_oklab(dark[9].to_rgba()).l);

  PresetColors upper = find_preset("default").light;
  upper.on_accent = "#FFFFFF";
  EXPECT_EQ(build_palette(upper, kLight), light);
}

TEST(BuildPalette, AppearanceChangesExactlyTheModeDependentSlots) {
  const std::set<std::size_t> mode_dependent{8, 12, 14, 15, 16, 18, 19, 30, 33, 36, 37, 38, 39};
  for (const auto& preset : presets()) {
    for (const PresetColors* colors : {&preset.light, &preset.dark}) {
      const Palette as_light = build_palette(*colors, kLight);
      const Palette as_dark = build_palette(*colors, kDark);
      std::set<std::size_t> changed;
      for (std::size_t slot = 0; slot < Palette::kSlotCount; ++slot) {
        if (as_light[slot] != as_dark[slot]) changed.insert(slot);
      }
      EXPECT_EQ(changed, mode_dependent) << preset.id;
      // Only exactly 2 takes the dark formulas.
      EXPECT_EQ(build_palette(*colors, 0), as_light) << preset.id;
      EXPECT_EQ(build_palette(*colors, 3), as_light) << preset.id;
    }
  }
}

}  // namespace
}  // namespace marvokel::theme
