#include "daemon/core/RequestParams.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "common/json/ReadErrors.h"

namespace marvokel::daemon {
namespace {

std::string listOf(std::span<const std::string_view> allowed) {
  std::string out;
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    out += i == 0 ? "" : (i + 1 == allowed.size() ? " or " : ", ");
    out += fmt::format("\"{}\"", allowed[i]);
  }
  return out;
}

bool isOneOf(std::string_view text, std::span<const std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), text) != allowed.end();
}

std::string describeNumbers(const RequestParams::Numbers& range) {
  const bool lowOpen = range.low == std::numeric_limits<double>::lowest();
  const bool highOpen = range.high == std::numeric_limits<double>::max();
  if (lowOpen && highOpen) return "a number";
  if (highOpen) return fmt::format("a number {} {}", range.aboveLow ? "above" : "of at least", range.low);
  if (lowOpen) return fmt::format("a number of at most {}", range.high);
  return fmt::format("a number {} {} to {}", range.aboveLow ? "above" : "from", range.low, range.high);
}

// " from 1 to 240", " of at least 1", or nothing for the whole 64-bit range.
std::string describeBounds(const RequestParams::Integers& range) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  if (range.low == kMin && range.high == kMax) return "";
  if (range.high == kMax) return fmt::format(" of at least {}", range.low);
  if (range.low == kMin) return fmt::format(" of at most {}", range.high);
  return fmt::format(" from {} to {}", range.low, range.high);
}

std::string describeInteger(const RequestParams::Integers& range) { return "an integer" + describeBounds(range); }

}  // namespace

RequestParams::RequestParams(const std::optional<protocol::Params>& params)
    : members_(params ? &*params : nullptr) {}

RequestParams::RequestParams(const protocol::Params& members, std::string prefix)
    : members_(&members), prefix_(std::move(prefix)) {}



const protocol::AnyCodable* RequestParams::find(std::string_view key) const {
  if (members_ == nullptr) return nullptr;
  const auto it = members_->find(std::string(key));
  return it == members_->end() ? nullptr : &it->second;
}

bool RequestParams::has(std::string_view key) const {
  const auto* value = find(key);
  return value != nullptr && !value->isNull();
}

bool RequestParams::present(std::string_view key) const { return find(key) != nullptr; }

void RequestParams::refuse(std::string message) {
  if (!error_) error_ = std::move(message);
}

void RequestParams::refuseValue(std::string_view key, std::string_view expected) {
  if (const auto* value = find(key)) refuseValue(key, *value, expected, {});
}

const protocol::AnyCodable* RequestParams::member(std::string_view key, const Field& field) {
  if (error_) return nullptr;
  const auto* value = find(key);
  if (value != nullptr && value->isNull() && !field.nullIsValue) value = nullptr;
  if (value == nullptr && field.required) {
    refuse(field.message.empty() ? json::missing_field(prefix_ + std::string(key)) : field.message);
  }
  return value;
}

void RequestParams::refuseType(std::string_view key, const protocol::AnyCodable& value, std::string_view expected,
                               const Field& field) {
  refuse(field.message.empty() ? fmt::format("{}{}: {}", prefix_, key, json::invalid_type(value.value(), expected))
                               : field.message);
}

void RequestParams::refuseValue(std::string_view key, const protocol::AnyCodable& value, std::string_view expected,
                                const Field& field) {
  refuse(field.rangeMessage.empty()
             ? fmt::format("{}{}: {}", prefix_, key, json::invalid_value(value.value(), expected))
             : field.rangeMessage);
}

std::optional<std::int64_t> RequestParams::whole(const protocol::AnyCodable& value, bool truncate) {
  // Whole numbers arrive as integers (3.0 included); a fraction is only
  // taken when the protocol says it is cut off, and then only when the cut
  // value fits in 64 bits.
  if (value.value().is_number_integer()) return value.value().get<std::int64_t>();
  if (truncate) return value.intValue();
  return std::nullopt;
}

std::optional<std::int64_t> RequestParams::wholeIn(const protocol::AnyCodable& value, Integers range) {
  const auto number = whole(value, range.truncate);
  if (!number || *number < range.low || *number > range.high) return std::nullopt;
  return number;
}

std::optional<std::int64_t> RequestParams::integer(std::string_view key, Integers range, Field field) {
  const auto* value = member(key, field);
  if (value == nullptr) return std::nullopt;
  const auto number = whole(*value, range.truncate);
  if (!number) {
    refuseType(key, *value, describeInteger(range), field);
    return std::nullopt;
  }
  if (*number < range.low || *number > range.high) {
    refuseValue(key, *value, describeInteger(range), field);
    return std::nullopt;
  }
  return number;
}

std::optional<double> RequestParams::number(std::string_view key, Numbers range, Field field) {
  const auto* value = member(key, field);
  if (value == nullptr) return std::nullopt;
  const auto number = value->doubleValue();
  if (!number) {
    refuseType(key, *value, describeNumbers(range), field);
    return std::nullopt;
  }
  const bool aboveLow = range.aboveLow ? *number > range.low : *number >= range.low;
  if (!std::isfinite(*number) || !aboveLow || *number > range.high) {
    refuseValue(key, *value, describeNumbers(range), field);
    return std::nullopt;
  }
  return number;
}

std::optional<bool> RequestParams::flag(std::string_view key, Field field) {
  const auto* value = member(key, field);
  if (value == nullptr) return std::nullopt;
  const auto flag = value->boolValue();
  if (!flag) refuseType(key, *value, "a boolean", field);
  return flag;
}

std::optional<std::string> RequestParams::text(std::string_view key, Texts rule, Field field) {
  const auto* value = member(key, field);
  if (value == nullptr) return std::nullopt;
  const std::string_view expected = rule.nonEmpty ? "a string that is not empty" : "a string";
  auto text = value->string();
  if (!text) {
    refuseType(key, *value, expected, field);
    return std::nullopt;
  }
  if (rule.nonEmpty && text->empty()) {
    refuseValue(key, *value, expected, field);
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> RequestParams::path(std::string_view key, Field field) {
  const auto* value = member(key, field);
  if (value == nullptr) return std::nullopt;
  constexpr std::string_view expected = "an absolute path";
  auto text = value->string();
  if (!text) {
    refuseType(key, *value, expected, field);
    return std::nullopt;
  }
  // Relative to what? The daemon's working folder is nobody's choice; and a
  // NUL would cut the path short where the file system reads it.
  if (!text->starts_with('/') || text->find('\0') != std::string::npos) {
    refuseValue(key, *value, expected, field);
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> RequestParams::choice(std::string_view key, std::span<const std::string_view> allowed,
                                                 Field field) {
  const auto* value = member(key, field);
  if (value == nullptr) return std::nullopt;
  auto text = value->string();
  const std::string expected = "one of " + listOf(allowed);
  if (!text) {
    refuseType(key, *value, expected, field);
    return std::nullopt;
  }
  if (!isOneOf(*text, allowed)) {
    refuseValue(key, *value, expected, field);
    return std::nullopt;
  }
  return text;
}

std::optional<std::vector<std::int64_t>> RequestParams::integers(std::string_view key, Integers range, bool nonEmpty,
                                                                 Field field) {
  const auto* value = member(key, field);
  if (value == nullptr) return std::nullopt;
  const std::string expected =
      fmt::format("{}array of integers{}", nonEmpty ? "a non-empty " : "an ", describeBounds(range));
  const auto items = value->array();
  if (!items) {
    refuseType(key, *value, expected, field);
    return std::nullopt;
  }
  if (nonEmpty && items->empty()) {
    refuseValue(key, *value, expected, field);
    return std::nullopt;
  }
  std::vector<std::int64_t> out;
  out.reserve(items->size());
  for (std::size_t i = 0; i < items->size(); ++i) {
    const auto element = wholeIn((*items)[i], range);
    if (!element) {
      // Name the element, so that a long list shows where it went wrong.
      refuseValue(fmt::format("{}[{}]", key, i), (*items)[i], describeInteger(range), field);
      return std::nullopt;
    }
    out.push_back(*element);
  }
  return out;
}

std::optional<std::vector<std::string>> RequestParams::choices(std::string_view key,
                                                               std::span<const std::string_view> allowed,
                                                               bool nonEmpty, Field field) {
  const auto* value = member(key, field);
  if (value == nullptr) return std::nullopt;
  const std::string each = "one of " + listOf(allowed);
  const auto items = value->array();
  if (!items) {
    refuseType(key, *value, fmt::format("{}array of strings", nonEmpty ? "a non-empty " : "an "), field);
    return std::nullopt;
  }
  if (nonEmpty && items->empty()) {
    refuseValue(key, *value, "a non-empty array of strings", field);
    return std::nullopt;
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < items->size(); ++i) {
    auto text = (*items)[i].string();
    if (!text || !isOneOf(*text, allowed)) {
      refuseValue(fmt::format("{}[{}]", key, i), (*items)[i], each, field);
      return std::nullopt;
    }
    out.push_back(std::move(*text));
  }
  return out;
}

std::optional<protocol::Params> RequestParams::object(std::string_view key, Field field) {
  const auto* value = member(key, field);
  if (value == nullptr) return std::nullopt;
  auto members = value->dict();
  if (!members) refuseType(key, *value, "an object", field);
  return members;
}

}  // namespace marvokel::daemon
