#pragma once

#include <string>
#include <string_view>

namespace marvokel::text {

// Decodes bytes as UTF-8, replacing each maximal invalid subpart by U+FFFD
// (the substitution practice of the Unicode standard), so the result is
// always valid UTF-8.
std::string sanitize_utf8(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The first `count` code points of valid UTF-8 (all of it when shorter).
std::string_view first_code_points(std::string_view s, std::size_t count);

// Removes white space and line breaks from both ends, including the Unicode
// space characters (NBSP, the U+2000 range, U+3000, line and paragraph
// separators, NEL). Expects valid UTF-8.
std::string_view trim_unicode_whitespace(std::string_view s);

// Splits at runs of the same white space as trim_unicode_whitespace and joins
// the pieces with single blanks: no white space at either end, each run inside
// becomes one " ". Expects valid UTF-8.
std::string collapse_unicode_whitespace(std::string_view s);

// True when valid UTF-8 holds a CJK ideograph: a code point in U+3400-U+4DBF,
// U+4E00-U+9FFF or U+F900-U+FAFF.
bool contains_cjk_ideograph(std::string_view s);

// Appends the UTF-8 form of a Unicode scalar value (surrogates and values
// above U+10FFFF are the caller's to refuse).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace marvokel::text
