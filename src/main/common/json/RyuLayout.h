#pragma once

#include <string>

#include "common/json/JsonFwd.h"

namespace marvokel::json {

// One float in the layout of the Ryu algorithm's printer, which project files
// use: the same shortest digits as format_float, plain notation from 1e-5 up
// to below 1e16 ("0.00001", "1000000000000000.0", whole values keep ".0"),
// otherwise an exponent without sign or padding ("1e-7", "1e16", "1.5e-7");
// "null" when not finite.
std::string format_float_ryu(double value);

// write_pretty with floats laid out by format_float_ryu.
std::string write_pretty_ryu(const Json& value);

}  // namespace marvokel::json
