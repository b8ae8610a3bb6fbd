#include "common/protocol/AnyCodable.h"

#include <cmath>
#include <limits>

namespace marvokel::protocol {
namespace {

using json::Json;

constexpr auto kInt64Max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// 2^63 as a double: the first value past the signed 64-bit range.
constexpr double kTwoPow63 = 9223372036854775808.0;

std::optional<std::int64_t> whole_int64(double d) {
  if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
  if (d < -kTwoPow63 || d >= kTwoPow63) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

// Brings a value into the closed model, member by member.
void normalize(Json& v) {
  switch (v.type()) {
    case Json::value_t::number_unsigned: {
      const auto u = v.get<std::uint64_t>();
      if (u <= kInt64Max)
        v = static_cast<std::int64_t>(u);
      else
        v = static_cast<double>(u);
      break;
    }
    case Json::value_t::number_float:
      if (auto i = whole_int64(v.get<double>())) v = *i;
      break;
    case Json::value_t::binary:
    case Json::value_t::discarded:
      v = nullptr;
      break;
    case Json::value_t::array:
    case Json::value_t::object:
      for (auto& item : v) normalize(item);
      break;
    default:
      break;
  }
}

}  // namespace

AnyCodable::AnyCodable(Json value) : value_(std::move(value)) { normalize(value_); }

std::optional<std::string> AnyCodable::string() const {
  if (!value_.is_string()) return std::nullopt;
  return value_.get<std::string>();
}

std::optional<std::int64_t> AnyCodable::intValue() const {
  if (value_.is_number_integer()) return value_.get<std::int64_t>();
  if (value_.is_number_float()) {
    const double d = std::trunc(value_.get<double>());
    return whole_int64(d);
  }
  return std::nullopt;
}

std::optional<double> AnyCodable::doubleValue() const {
  if (value_.is_number_float()) return value_.get<double>();
  if (value_.is_number_integer()) return static_cast<double>(value_.get<std::int64_t>());
  return std::nullopt;
}

std::optional<bool> AnyCodable::boolValue() const {
  if (!value_.is_boolean()) return std::nullopt;
  return value_.get<bool>();
}

std::optional<std::vector<AnyCodable>> AnyCodable::array() const {
  if (!value_.is_array()) return std::nullopt;
  std::vector<AnyCodable> out;
  out.reserve(value_.size());
  for (const auto& item : value_) out.emplace_back(item);
  return out;
}

std::optional<std::map<std::string, AnyCodable>> AnyCodable::dict() const {
  if (!value_.is_object()) return std::nullopt;
  std::map<std::string, AnyCodable> out;
  for (const auto& [k, v] : value_.items()) out.emplace(k, AnyCodable(v));
  return out;
}

}  // namespace marvokel::protocol
