#include "common/json/RecordFields.h"

#include <fmt/format.h>

#include "common/json/Json.h"
#include "common/json/ReadErrors.h"

namespace marvokel::json {

std::expected<RecordFields, std::string> RecordFields::read(const Json& value, std::string_view record,
                                                            std::span<const std::string_view> keys) {
  RecordFields out;
  out.fields_.assign(keys.size(), nullptr);
  out.keys_ = keys;
  out.record_ = std::string(record);
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it)
      for (std::size_t i = 0; i < keys.size(); ++i)
        if (it.key() == keys[i]) out.fields_[i] = &it.value();
    return out;
  }
  if (value.is_array()) {
    if (value.size() > keys.size())
      return std::unexpected(invalid_length(value.size(), fmt::format("{} with {} elements", record, keys.size())));
    for (std::size_t i = 0; i < value.size(); ++i) out.fields_[i] = &value[i];
    out.array_length_ = value.size();
    return out;
  }
  return std::unexpected(invalid_type(value, record));
}

std::expected<const Json*, std::string> RecordFields::required(std::size_t index) const {
  if (const Json* field = fields_[index]) return field;
  if (array_length_)
    return std::unexpected(invalid_length(*array_length_, fmt::format("{} with {} elements", record_, keys_.size())));
  return std::unexpected(missing_field(keys_[index]));
}

ReadResult read_number(const Json* field, double& out) {
  if (!field) return {};
  if (!field->is_number()) return std::unexpected(invalid_type(*field, "f64"));
  out = field->get<double>();
  return {};
}

ReadResult read_text(const Json* field, std::string& out) {
  if (!field) return {};
  if (!field->is_string()) return std::unexpected(invalid_type(*field, "a string"));
  out = field->get<std::string>();
  return {};
}

ReadResult read_flag(const Json* field, bool& out) {
  if (!field) return {};
  if (!field->is_boolean()) return std::unexpected(invalid_type(*field, "a boolean"));
  out = field->get<bool>();
  return {};
}

ReadResult read_optional_number(const Json* field, std::optional<double>& out) {
  if (!field) return {};
  if (field->is_null()) {
    out.reset();
    return {};
  }
  double number = 0;
  if (auto r = read_number(field, number); !r) return r;
  out = number;
  return {};
}

ReadResult read_optional_text(const Json* field, std::optional<std::string>& out) {
  if (!field) return {};
  if (field->is_null()) {
    out.reset();
    return {};
  }
  std::string text;
  if (auto r = read_text(field, text); !r) return r;
  out = std::move(text);
  return {};
}

ReadResult read_text_list(const Json* field, std::vector<std::string>& out) {
  if (!field) return {};
  if (!field->is_array()) return std::unexpected(invalid_type(*field, "a sequence"));
  std::vector<std::string> texts;
  texts.reserve(field->size());
  for (const Json& element : *field) {
    std::string text;
    if (auto r = read_text(&element, text); !r) return r;
    texts.push_back(std::move(text));
  }
  out = std::move(texts);
  return {};
}

ReadResult for_each_member(const Json& value, std::string_view record,
                           const std::function<ReadResult(const std::string& key, const Json& value)>& on_member) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, record));
  for (auto it = value.begin(); it != value.end(); ++it)
    if (ReadResult r = on_member(it.key(), it.value()); !r) return r;
  return {};
}

}  // namespace marvokel::json
