#include "common/json/PathFields.h"

#include <limits>

#include <fmt/format.h>

#include "common/json/RecordFields.h"

namespace marvokel::json::fields {
namespace {

[[noreturn]] void fail(std::string_view where, std::string_view expected, const Json& value) {
  throw ReadError(fmt::format("{}: expected {}, found {}", where, expected, value.type_name()));
}

}  // namespace

std::string path(std::string_view where, std::string_view key) {
  return where.empty() ? std::string(key) : fmt::format("{}.{}", where, key);
}

void for_each_member(const Json& value, std::string_view where,
                     const std::function<void(const std::string& key, const Json& value)>& on_member) {
  const ReadResult read = json::for_each_member(value, "", [&](const std::string& key, const Json& member) {
    on_member(key, member);
    return ReadResult{};
  });
  if (!read) fail(where, "an object", value);
}

void require_array(const Json& value, std::string_view where) {
  if (!value.is_array()) fail(where, "an array", value);
}

bool read_bool(const Json& value, std::string_view where) {
  bool out = false;
  if (!json::read_flag(&value, out)) fail(where, "a boolean", value);
  return out;
}

double read_number(const Json& value, std::string_view where) {
  double out = 0;
  if (!json::read_number(&value, out)) fail(where, "a number", value);
  return out;
}

std::int64_t read_int64(const Json& value, std::string_view where) {
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw ReadError(fmt::format("{}: {} is outside the signed 64-bit range", where, v));
    return static_cast<std::int64_t>(v);
  }
  if (!value.is_number_integer()) fail(where, "an integer", value);
  return value.get<std::int64_t>();
}

std::uint32_t read_uint32(const Json& value, std::string_view where) {
  if (!value.is_number_integer()) fail(where, "an integer", value);
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(v);
    throw ReadError(fmt::format("{}: {} is outside 0 to 4294967295", where, v));
  }
  auto v = value.get<std::int64_t>();
  if (v >= 0 && v <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(v);
  throw ReadError(fmt::format("{}: {} is outside 0 to 4294967295", where, v));
}

std::string read_text(const Json& value, std::string_view where) {
  std::string out;
  if (!json::read_text(&value, out)) fail(where, "a string", value);
  return out;
}

std::optional<std::string> read_optional_text(const Json& value, std::string_view where) {
  std::optional<std::string> out;
  if (!json::read_optional_text(&value, out)) fail(where, "a string", value);
  return out;
}

}  // namespace marvokel::json::fields
