#include "common/text/Utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace marvokel::text {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8, SanitizeReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"é✓😀", "é✓😀"},
      {"a\xff" "b", "a" + R + "b"},
      {"\xC0\xAF", R + R},                    // overlong lead bytes are invalid alone
      {"\xE2\x9C", R},                        // truncated 3-byte sequence: one replacement
      {"\xE2\x9C" "x", R + "x"},
      {"\xED\xA0\x80", R + R + R},            // surrogate: ED may not be followed by A0
      {"\xF4\x90\x80\x80", R + R + R + R},    // beyond U+10FFFF
      {"\xF0\x9F\x98", R},                    // truncated emoji
      {"\x80", R},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_utf8(c.in), c.out) << c.in;
}

TEST(Utf8, TrimRemovesAsciiAndUnicodeSpacesAtBothEnds) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"  x  ", "x"},
      {"\t\r\n x y \n", "x y"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},      // NBSP, ideographic space
      {"\xE2\x80\xA8x\xE2\x80\x89", "x"},  // line separator, thin space
      {"\xC2\x85x", "x"},                  // NEL
      {"", ""},
      {" \t ", ""},
      {"é", "é"},
      {"\xE2\x9C\x93", "\xE2\x9C\x93"},  // a non-space 3-byte character stays
  };
  for (const auto& c : cases) EXPECT_EQ(trim_unicode_whitespace(c.in), c.out) << c.in;
}

TEST(Utf8, ValidityAgreesWithTheSanitizer) {
  const std::string cases[] = {
      "plain", "é✓😀", "", std::string("a\0b", 3),
      "a\xff" "b", "\xC0\xAF", "\xE2\x9C", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF0\x9F\x98", "\x80",
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c), sanitize_utf8(c) == c) << c;
  EXPECT_TRUE(is_valid_utf8("\xF4\x8F\xBF\xBF"));  // U+10FFFF, the last code point
  EXPECT_FALSE(is_valid_utf8("\xE2\x9C"));
}

TEST(Utf8, CollapseJoinsPiecesWithSingleBlanks) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"  a   b  ", "a b"},
      {"a\t\n\r b", "a b"},
      {"\xC2\xA0" "a\xE3\x80\x80\xE2\x80\x89" "b\xE2\x80\xA8", "a b"},  // NBSP, ideographic, thin, line separator
      {"", ""},
      {" \t\n ", ""},
      {"é✓ \xE2\x9C\x93", "é✓ \xE2\x9C\x93"},
      {"one", "one"},
  };
  for (const auto& c : cases) EXPECT_EQ(collapse_unicode_whitespace(c.in), c.out) << c.in;
}

TEST(Utf8, FirstCodePointsNeverSplitASequence) {
  struct Case {
    std::string_view text;
    std::size_t count;
    std::string_view expected;
  };
  const Case cases[] = {
      {"abc", 2, "ab"},
      {"abc", 10, "abc"},
      {"", 3, ""},
      {"\xC3\xA9t\xC3\xA9", 1, "\xC3\xA9"},               // é counts once
      {"a\xF0\x9F\x98\x80z", 2, "a\xF0\x9F\x98\x80"},     // a four-byte emoji counts once
      {"\xE2\x82\xAC\xE2\x82\xAC", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(first_code_points(c.text, c.count), c.expected) << c.text;
}

}  // namespace
}  // namespace marvokel::text
