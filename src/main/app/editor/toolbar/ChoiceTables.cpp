#include "app/editor/toolbar/ChoiceTables.h"

#include <array>

namespace marvokel::toolbar {
namespace {

constexpr std::array<Choice, 3> kFontFamilies{{
    {"serif", "Serif", ""},
    {"mono", "Mono", ""},
    {"comic", "Comic", ""},
}};

constexpr std::array<Choice, 4> kNumberStyles{{
    {"numeric", "1, 2, 3, 4", "1"},
    {"alpha-upper", "A, B, C, D", "A"},
    {"roman", "I, II, III, IV", "I"},
    {"alpha-lower", "a, b, c, d", "a"},
}};

constexpr std::array<Choice, 3> kNumberSizes{{
    {"small", "Small", ""},
    {"medium", "Medium", ""},
    {"large", "Large", ""},
}};

constexpr std::array<Choice, 3> kRedactionStyles{{
    {"pixelate", "Pixelate", "grid-3x3"},
    {"blur", "Blur", "droplets"},
    {"blackout", "Black Out", "square"},
}};

constexpr std::array<double, 11> kFontSizes{12, 16, 20, 28, 32, 40, 48, 64, 72, 84, 92};
constexpr std::array<double, 10> kOneToTen{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

}  // namespace

std::span<const Choice> font_family_choices() { return kFontFamilies; }
std::span<const Choice> number_style_choices() { return kNumberStyles; }
std::span<const Choice> number_size_choices() { return kNumberSizes; }
std::span<const Choice> redaction_style_choices() { return kRedactionStyles; }
std::span<const double> font_size_choices() { return kFontSizes; }
std::span<const double> one_to_ten() { return kOneToTen; }

std::string_view number_style_sample(std::string_view style) {
  for (const auto& choice : kNumberStyles) {
    if (choice.value == style) return choice.extra;
  }
  return "1";
}

std::string_view redaction_style_icon(std::string_view style, std::string_view fallback) {
  for (const auto& choice : kRedactionStyles) {
    if (choice.value == style) return choice.extra;
  }
  return fallback;
}

}  // namespace marvokel::toolbar
