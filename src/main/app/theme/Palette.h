#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/theme/Presets.h"
#include "app/theme/color/Color.h"

class QColor;

namespace marvokel::theme {

// The application's 41 colours, each quantised to 8 bits per channel.
struct Palette {
  static constexpr std::size_t kSlotCount = 41;

  // Slots that windows name; the rest are read by number.
  static constexpr std::size_t kBackground = 0;
  static constexpr std::size_t kText = 1;
  static constexpr std::size_t kSurface = 2;
  static constexpr std::size_t kMenuBackground = 5;
  static constexpr std::size_t kNeutral = 8;
  static constexpr std::size_t kAccent = 9;
  static constexpr std::size_t kOnAccent = 10;
  static constexpr std::size_t kAccentSoft = 11;
  static constexpr std::size_t kBorder = 18;
  static constexpr std::size_t kSeparator = 19;
  static constexpr std::size_t kPanel = 20;
  static constexpr std::size_t kField = 21;
  static constexpr std::size_t kMutedText = 32;
  static constexpr std::size_t kErrorText = 35;
  static constexpr std::size_t kNeutralForeground = 37;
  static constexpr std::size_t kDanger = 38;
  static constexpr std::size_t kOnDanger = 40;

  std::array<color::Hsla, kSlotCount> slots{};

  const color::Hsla& operator[](std::size_t slot) const { return slots.at(slot); }
  QColor qcolor(std::size_t slot) const;
  friend bool operator==(const Palette&, const Palette&) = default;
};

// The palette of a preset's colour set in a resolved appearance (1 light,
// 2 dark; the dark formulas apply only to exactly 2).
Palette build_palette(const PresetColors& colors, std::uint8_t appearance);

}  // namespace marvokel::theme
