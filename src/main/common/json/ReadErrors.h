#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/json/JsonFwd.h"

// The wording of record-reading errors, shared by every reader of stored
// documents so that one bad value reads the same wherever it is found.
namespace marvokel::json {

// How an error names a JSON value: "null", "boolean `true`", "integer `3`",
// "floating point `2.5`", "string \"3\"", "sequence" or "map".
std::string describe_value(const Json& value);

// "invalid type: {value}, expected {expected}"
std::string invalid_type(const Json& value, std::string_view expected);
// "invalid value: {value}, expected {expected}": the right kind, out of range
std::string invalid_value(const Json& value, std::string_view expected);
// "missing field `{key}`"
std::string missing_field(std::string_view key);
// "duplicate field `{key}`"
std::string duplicate_field(std::string_view key);
// "invalid length {length}, expected {expected}"
std::string invalid_length(std::size_t length, std::string_view expected);
// "unknown variant `{value}`, expected one of `a`, `b`, ..."
std::string unknown_variant(std::string_view value, std::span<const std::string_view> variants);

}  // namespace marvokel::json
