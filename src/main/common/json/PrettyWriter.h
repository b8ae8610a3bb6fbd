#pragma once

#include <string>

#include "common/json/Json.h"

namespace marvokel::json {

// Pretty output for files people may read and edit: two spaces per level,
// "key": value, empty containers as {} and [] on one line, no newline after
// the last brace. Floats in their shortest round-trip form and always with a
// fraction or exponent (50.0), integers plain, non-finite numbers as null,
// non-ASCII as UTF-8 and invalid UTF-8 in strings replaced by U+FFFD. Unlike
// write_compact, '/' is not escaped. Never fails.
std::string write_pretty(const Json& value);

}  // namespace marvokel::json
