#pragma once

#include <span>
#include <string>
#include <string_view>

// The fixed choice tables of the tool options.
namespace marvokel::toolbar {

struct Choice {
  std::string_view value;
  std::string_view label;
  std::string_view extra;  // sample glyph of a number style, icon of a redaction style
};

std::span<const Choice> font_family_choices();
std::span<const Choice> number_style_choices();
std::span<const Choice> number_size_choices();
std::span<const Choice> redaction_style_choices();
std::span<const double> font_size_choices();
// 1 to 10, the starting numbers and the redaction intensities.
std::span<const double> one_to_ten();

// "A" for "alpha-upper", "I" for "roman", "a" for "alpha-lower", "1" for
// any other style.
std::string_view number_style_sample(std::string_view style);
// "grid-3x3", "droplets" or "square" by redaction style; `fallback` for a
// value not in the table.
std::string_view redaction_style_icon(std::string_view style, std::string_view fallback);

}  // namespace marvokel::toolbar
