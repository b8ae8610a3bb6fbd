#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/json/Json.h"

// Typed reading and writing of settings values, over the field readers of
// RecordFields.h. Readers throw ReadError with the dotted path of the value
// ("recording.frameRate: ..."); the settings reader turns that into the
// error of the whole file.
namespace marvokel::json::fields {

struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string path(std::string_view where, std::string_view key);

// Calls `on_member` for each member of an object in file order; anything but
// an object is an error. Duplicate keys never get here: the strict parser
// refuses them.
void for_each_member(const Json& value, std::string_view where,
                     const std::function<void(const std::string& key, const Json& value)>& on_member);

// Anything but an array is an error.
void require_array(const Json& value, std::string_view where);

bool read_bool(const Json& value, std::string_view where);
// Any JSON number, with or without a fraction.
double read_number(const Json& value, std::string_view where);
// A JSON integer (no fraction) within the signed 64-bit range.
std::int64_t read_int64(const Json& value, std::string_view where);
// A JSON integer (no fraction) from 0 to 4294967295.
std::uint32_t read_uint32(const Json& value, std::string_view where);
std::string read_text(const Json& value, std::string_view where);
std::optional<std::string> read_optional_text(const Json& value, std::string_view where);

// A member's JSON value: null for an absent optional value; numbers stay
// doubles, so they are written with a fraction.
template <typename T>
Json field_value(const T& value) {
  return Json(value);
}
template <typename T>
Json field_value(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// One scalar key of a flat record: its JSON key and the member it fills. A
// record's table lists its keys in written order, so reading and writing
// share one list.
template <typename R>
struct Field {
  std::string_view key;
  std::variant<bool R::*, double R::*, std::uint32_t R::*, std::string R::*, std::optional<std::int64_t> R::*,
               std::optional<std::string> R::*, std::optional<double> R::*>
      member;
};

// Reads `key` into `record` when the table has it; false for other keys.
template <typename R>
bool read_field(R& record, std::span<const Field<R>> fields, const std::string& key, const Json& value,
                std::string_view where) {
  for (const Field<R>& field : fields) {
    if (field.key != key) continue;
    const std::string at = path(where, key);
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(record.*member)>;
          if constexpr (std::is_same_v<T, bool>) record.*member = read_bool(value, at);
          else if constexpr (std::is_same_v<T, double>) record.*member = read_number(value, at);
          else if constexpr (std::is_same_v<T, std::uint32_t>) record.*member = read_uint32(value, at);
          else if constexpr (std::is_same_v<T, std::string>) record.*member = read_text(value, at);
          else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>)
            record.*member = value.is_null() ? std::nullopt : std::optional(read_int64(value, at));
          else if constexpr (std::is_same_v<T, std::optional<std::string>>)
            record.*member = read_optional_text(value, at);
          else
            record.*member = value.is_null() ? std::nullopt : std::optional(read_number(value, at));
        },
        field.member);
    return true;
  }
  return false;
}

// A flat record: `start` with every key of the table that the object holds
// read over it; other keys are skipped.
template <typename R>
R read_record(const Json& value, std::string_view where, std::span<const Field<R>> fields, R start = R{}) {
  for_each_member(value, where,
                  [&](const std::string& key, const Json& v) { read_field(start, fields, key, v, where); });
  return start;
}

template <typename R>
void write_fields(Json& out, const R& record, std::span<const Field<R>> fields) {
  for (const Field<R>& field : fields)
    std::visit([&](auto member) { out[std::string(field.key)] = field_value(record.*member); }, field.member);
}

template <typename R>
Json write_record(const R& record, std::span<const Field<R>> fields) {
  Json out = Json::object();
  write_fields(out, record, fields);
  return out;
}

}  // namespace marvokel::json::fields
