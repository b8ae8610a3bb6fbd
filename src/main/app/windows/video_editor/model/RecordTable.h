#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/json/Json.h"
#include "common/json/RecordFields.h"

// Flat project records described once as a table of (key, member), read and
// written from that table so that key order, types and defaults cannot drift
// apart between the reader and the writer.
namespace marvokel::model::detail {

enum class Presence {
  always,    // written always; an optional is written as null when none
  when_set,  // an optional left out when none
};

template <typename R>
struct Field {
  std::string_view key;
  std::variant<bool R::*, double R::*, std::string R::*, std::optional<double> R::*, std::optional<std::string> R::*,
               std::optional<json::Json> R::*>
      member;
  Presence presence = Presence::always;
};

// Reads `value` into a default record: each present key with its type; null
// is none for optionals and an error otherwise.
template <typename R>
std::expected<R, std::string> read_record(const json::Json& value, std::string_view name,
                                          std::span<const Field<R>> fields) {
  std::vector<std::string_view> keys;
  for (const auto& f : fields) keys.push_back(f.key);
  auto found = json::RecordFields::read(value, name, keys);
  if (!found) return std::unexpected(found.error());
  R record;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const json::Json* field = (*found)[i];
    json::ReadResult read = std::visit(
        [&](auto member) -> json::ReadResult {
          using T = std::remove_reference_t<decltype(record.*member)>;
          T& out = record.*member;
          if constexpr (std::is_same_v<T, bool>) return json::read_flag(field, out);
          else if constexpr (std::is_same_v<T, double>) return json::read_number(field, out);
          else if constexpr (std::is_same_v<T, std::string>) return json::read_text(field, out);
          else if constexpr (std::is_same_v<T, std::optional<double>>) return json::read_optional_number(field, out);
          else if constexpr (std::is_same_v<T, std::optional<std::string>>) return json::read_optional_text(field, out);
          else {
            if (field) out = field->is_null() ? std::nullopt : std::optional<json::Json>(*field);
            return {};
          }
        },
        fields[i].member);
    if (!read) return std::unexpected(read.error());
  }
  return record;
}

template <typename R>
json::Json write_record(const R& record, std::span<const Field<R>> fields) {
  json::Json out = json::Json::object();
  for (const auto& f : fields) {
    std::visit(
        [&](auto member) {
          const auto& v = record.*member;
          using T = std::remove_cvref_t<decltype(v)>;
          if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double> || std::is_same_v<T, std::string>) {
            out[std::string(f.key)] = v;
          } else {
            if (v) out[std::string(f.key)] = *v;
            else if (f.presence == Presence::always) out[std::string(f.key)] = nullptr;
          }
        },
        f.member);
  }
  return out;
}

}  // namespace marvokel::model::detail
