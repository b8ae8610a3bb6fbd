#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/json/Json.h"

namespace marvokel::protocol {

// One JSON value of the wire's closed model: null, boolean, 64-bit integer,
// double, string, array, object. Whole numbers within the 64-bit range are
// integers (so 3 and 3.0 read alike); every other number, including unsigned
// integers beyond the signed range, is a double. Binary values, which JSON
// cannot carry, are held as null.
class AnyCodable {
 public:
  AnyCodable() = default;  // null
  AnyCodable(json::Json value);  // NOLINT(google-explicit-constructor): results are built from literals

  const json::Json& value() const { return value_; }

  bool isNull() const { return value_.is_null(); }
  std::optional<std::string> string() const;
  // Integers as they are; doubles truncated toward zero when the result fits
  // in 64 bits (NaN, infinities and out-of-range values give nothing).
  std::optional<std::int64_t> intValue() const;
  // Doubles as they are, integers converted.
  std::optional<double> doubleValue() const;
  // Booleans only: numbers and strings give nothing.
  std::optional<bool> boolValue() const;
  std::optional<std::vector<AnyCodable>> array() const;
  std::optional<std::map<std::string, AnyCodable>> dict() const;

  friend bool operator==(const AnyCodable&, const AnyCodable&) = default;

 private:
  json::Json value_;
};

// A request's parameters by name. Null members read like missing ones.
using Params = std::map<std::string, AnyCodable>;

}  // namespace marvokel::protocol
