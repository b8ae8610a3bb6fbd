#pragma once

#include <string>

#include "common/json/JsonFwd.h"

namespace marvokel::json {

// Pretty output for files people may read and edit: two spaces per level,
// "key": value, empty containers as {} and [] on one line, no newline after
// the last brace. Floats in their shortest round-trip form and always with a
// fraction or exponent (50.0), integers plain, non-finite numbers as null,
// non-ASCII as UTF-8 and invalid UTF-8 in strings replaced by U+FFFD. Unlike
// write_compact, '/' is not escaped. Never fails.
std::string write_pretty(const Json& value);

// One float as write_pretty writes it: the fewest significant digits that
// read back to the same double; plain notation from 0.0001 to below 1e15
// ("0.0001", "100000.0"), otherwise an exponent ("1e-05", "1.5e+15"); "null"
// when not finite.
std::string format_float(double value);

}  // namespace marvokel::json
