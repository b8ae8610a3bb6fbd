#include "app/editor/actions/NumberLabels.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace marvokel::window {
namespace {

constexpr std::array<std::pair<std::uint32_t, std::string_view>, 13> kRoman{{
    {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
    {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"},
}};

std::uint32_t marker_number(double value) {
  const double rounded = std::round(std::max(value, 1.0));  // std::round is half away from zero
  if (!(rounded >= 1)) return 1;
  if (rounded >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(rounded);
}

// Bijective base 26: 1 "A", 26 "Z", 27 "AA".
std::string letters(std::uint32_t n, char first) {
  std::string out;
  std::uint64_t rest = n;
  while (rest > 0) {
    const std::uint64_t digit = (rest - 1) % 26;
    out.insert(out.begin(), static_cast<char>(first + digit));
    rest = (rest - 1) / 26;
  }
  return out;
}

}  // namespace

std::string format_number_label(std::string_view style, double value) {
  std::uint32_t n = marker_number(value);
  if (style == "roman") {
    std::string out;
    for (const auto& [amount, numeral] : kRoman) {
      while (n >= amount) {
        out += numeral;
        n -= amount;
      }
    }
    return out;
  }
  if (style == "alpha-upper") return letters(n, 'A');
  if (style == "alpha-lower") return letters(n, 'a');
  return std::to_string(n);
}

}  // namespace marvokel::window
