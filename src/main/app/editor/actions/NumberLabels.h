#pragma once

#include <string>
#include <string_view>

namespace marvokel::window {

// The marker text of a number annotation: the value rounded half away from
// zero, at least 1, saturated to 32 bits; "roman" numerals, "alpha-upper" and
// "alpha-lower" letters (A..Z, AA..), any other style decimal.
std::string format_number_label(std::string_view style, double value);

}  // namespace marvokel::window
