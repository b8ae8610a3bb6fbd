#pragma once

#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "common/json/Json.h"
#include "common/json/ReadErrors.h"
#include "common/json/RecordFields.h"

// Composition helpers for record readers built on RecordFields.
namespace marvokel::json {

// The first failure among reads made in order.
inline ReadResult first_error(std::initializer_list<ReadResult> reads) {
  for (const ReadResult& r : reads)
    if (!r) return r;
  return {};
}

// A nested value under `field` (missing leaves `out`), read with `reader`.
template <typename T, typename Reader>
ReadResult read_nested(const Json* field, T& out, Reader reader) {
  if (!field) return {};
  auto read = reader(*field);
  if (!read) return std::unexpected(read.error());
  out = std::move(*read);
  return {};
}

// As read_nested, with null as none.
template <typename T, typename Reader>
ReadResult read_optional_nested(const Json* field, std::optional<T>& out, Reader reader) {
  if (!field) return {};
  if (field->is_null()) {
    out.reset();
    return {};
  }
  auto read = reader(*field);
  if (!read) return std::unexpected(read.error());
  out = std::move(*read);
  return {};
}

// An array whose every element reads with `reader`.
template <typename T, typename Reader>
std::expected<std::vector<T>, std::string> read_list(const Json& value, Reader reader) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<T> out;
  out.reserve(value.size());
  for (const Json& element : value) {
    auto item = reader(element);
    if (!item) return std::unexpected(item.error());
    out.push_back(std::move(*item));
  }
  return out;
}

}  // namespace marvokel::json
