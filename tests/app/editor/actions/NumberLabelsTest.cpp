// Marker labels of number annotations by style.
#include <gtest/gtest.h>

#include "app/editor/export/CompositionGeometry.h"

namespace marvokel::window {
namespace {

TEST(NumberLabelTest, StylesAndRounding) {
  struct Case {
    std::string_view style;
    double value;
    std::string_view label;
  };
  const Case cases[] = {
      {"numeric", 7, "7"},         {"numeric", 2.5, "3"},          {"anything", 0, "1"},
      {"roman", 4, "IV"},          {"roman", 3999, "MMMCMXCIX"},   {"roman", 4000, "MMMM"},
      {"alpha-upper", 0, "A"},     {"alpha-upper", 26, "Z"},        {"alpha-upper", 27, "AA"},
      {"alpha-upper", 702, "ZZ"},  {"alpha-upper", 703, "AAA"},     {"alpha-lower", 28, "ab"},
      {"numeric", 1e12, "4294967295"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_number_label(c.style, c.value), c.label) << c.style << " " << c.value;
}

}  // namespace
}  // namespace marvokel::window
