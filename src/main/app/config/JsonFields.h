#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/json/Json.h"

// Typed reading and writing of settings values. Readers throw ReadError with
// the dotted path of the value ("recording.frameRate: ..."); the settings
// reader turns that into the error of the whole file.
namespace marvokel::config::fields {

using json::Json;

struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string path(std::string_view where, std::string_view key);

// Calls `on_member` for each member of an object in file order; anything but
// an object is an error. Duplicate keys never get here: the strict parser
// refuses them.
void for_each_member(const Json& value, std::string_view where,
                     const std::function<void(const std::string& key, const Json& value)>& on_member);

bool read_bool(const Json& value, std::string_view where);
// Any JSON number, with or without a fraction.
double read_number(const Json& value, std::string_view where);
// A JSON integer (no fraction) within the signed 64-bit range.
std::int64_t read_int64(const Json& value, std::string_view where);
// A JSON integer (no fraction) from 0 to 4294967295.
std::uint32_t read_uint32(const Json& value, std::string_view where);
std::string read_text(const Json& value, std::string_view where);
std::optional<std::string> read_optional_text(const Json& value, std::string_view where);

// null for an absent value; numbers stay doubles, so they are written with a
// fraction.
template <typename T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace marvokel::config::fields
