#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/JsonFwd.h"

// Lenient reading of stored records from a parsed document: a record is an
// object whose known keys are picked out (unknown keys skipped), or an array
// whose elements are its fields by position. Each field reader leaves its
// target alone when the field is missing, so the target's default stays.
// Error texts follow ReadErrors.h.
namespace marvokel::json {

using ReadResult = std::expected<void, std::string>;

class RecordFields {
 public:
  // The fields of `value` for the keys in `keys` (in the record's order).
  // `record` names the record in errors ("struct CursorEvent"). A value that
  // is neither an object nor an array, or an array with more elements than
  // keys, is an error.
  static std::expected<RecordFields, std::string> read(const Json& value, std::string_view record,
                                                       std::span<const std::string_view> keys);

  // The field at position `index` of the key list, or null when missing.
  const Json* operator[](std::size_t index) const { return fields_[index]; }
  // As operator[], but a missing field is an error ("missing field `id`", or
  // for the positional form "invalid length 2, expected struct X with 3 elements").
  std::expected<const Json*, std::string> required(std::size_t index) const;

 private:
  std::vector<const Json*> fields_;
  std::span<const std::string_view> keys_;
  std::string record_;
  std::optional<std::size_t> array_length_;
};

// Field readers: a null `field` (missing) leaves `out` as it is. Numbers
// accept integers and floats; text only strings; flags only booleans. The
// optional forms read JSON null as none.
ReadResult read_number(const Json* field, double& out);
ReadResult read_text(const Json* field, std::string& out);
ReadResult read_flag(const Json* field, bool& out);
ReadResult read_optional_number(const Json* field, std::optional<double>& out);
ReadResult read_optional_text(const Json* field, std::optional<std::string>& out);
// An array of strings; anything else is an error ("expected a sequence").
ReadResult read_text_list(const Json* field, std::vector<std::string>& out);

// Calls `on_member` for each member of an object in the document's order and
// stops at the first error; anything but an object is an error naming
// `record` as what was expected.
ReadResult for_each_member(const Json& value, std::string_view record,
                           const std::function<ReadResult(const std::string& key, const Json& value)>& on_member);

}  // namespace marvokel::json
