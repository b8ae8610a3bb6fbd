#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/json/JsonFwd.h"

namespace marvokel::json {

// Nesting deeper than this is refused on reading: nothing we read legitimately
// comes close, and deep input would otherwise exhaust the stack when written.
inline constexpr int kMaxDepth = 512;

// Strict reading: one JSON text, nothing after it but white space, duplicate
// keys are errors, integers and floats stay apart (nlohmann keeps them apart:
// 3 is an integer, 3.0 a float). The error text says what and where.
std::expected<Json, std::string> parse_strict(std::string_view text);

// True when no number anywhere in the value is NaN or infinite.
bool all_finite(const Json& value);

// How write_compact spells '/' in strings.
enum class Solidus { escaped, plain };

// Compact output as our peers read it: no spaces, non-ASCII as UTF-8, every
// '/' written as "\/" (unless `plain`), invalid UTF-8 in strings replaced by
// U+FFFD, floats in their shortest round-trip digits (with ".0" when whole). Fails on a non-finite
// number instead of writing it as null.
std::expected<std::string, std::string> write_compact(const Json& value, Solidus solidus = Solidus::escaped);

}  // namespace marvokel::json
