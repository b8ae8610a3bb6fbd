#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/protocol/AnyCodable.h"

namespace marvokel::daemon {

// How one request member is read beside its type.
struct ParamField {
  bool required = false;     // missing (or null) is an error
  bool nullIsValue = false;  // null is a wrong value, not an absent one
  // The messages where the module's protocol fixes them, for a member
  // missing or of another type, and for one out of range; where empty,
  // the field-naming message of RequestParams.
  std::string message = {};
  std::string rangeMessage = {};
};

// Whole numbers within [low, high]. A number with a fraction is refused,
// or, with `truncate`, cut toward zero first.
struct IntegerRange {
  std::int64_t low = std::numeric_limits<std::int64_t>::min();
  std::int64_t high = std::numeric_limits<std::int64_t>::max();
  bool truncate = false;
};

// Any number within [low, high]; `aboveLow` leaves `low` itself out.
struct NumberRange {
  double low = std::numeric_limits<double>::lowest();
  double high = std::numeric_limits<double>::max();
  bool aboveLow = false;
};

// `nonEmpty` refuses "".
struct TextRule {
  bool nonEmpty = false;
};

// The strict reading of a request's parameters that every module shares: a
// member that is missing, or null, reads as absent; a member of another
// type or outside its range is refused with an INVALID_PARAMS message that
// names it, worded as the stored-record readers word theirs:
//   "maxHeight: invalid type: string \"tall\", expected an integer from 1 to 2147483647"
// Reads are made in the order a module checks its parameters: the first
// refusal is kept and every later read gives nothing, so one error message
// comes out of a request however many members are wrong.
class RequestParams {
 public:
  using Field = ParamField;
  using Integers = IntegerRange;
  using Numbers = NumberRange;
  using Texts = TextRule;

  // A member whose every refusal carries the protocol's one message.
  static Field fixed(std::string message, bool required = false) {
    return Field{.required = required, .message = message, .rangeMessage = message};
  }

  // Reads from `params`, which must outlive the reader.
  explicit RequestParams(const std::optional<protocol::Params>& params);
  // A nested object's members (from `object`), named "<prefix><key>" in
  // messages ("ownerFrame.x").
  RequestParams(const protocol::Params& members, std::string prefix);

  std::optional<std::int64_t> integer(std::string_view key, Integers range, Field field = {});
  std::optional<double> number(std::string_view key, Numbers range, Field field = {});
  std::optional<bool> flag(std::string_view key, Field field = {});
  std::optional<std::string> text(std::string_view key, Texts rule = {}, Field field = {});
  // A file path to write or read: absolute, without NUL bytes.
  std::optional<std::string> path(std::string_view key, Field field = {});
  // Text that is exactly one of `allowed` (case-sensitive).
  std::optional<std::string> choice(std::string_view key, std::span<const std::string_view> allowed, Field field = {});
  // An array of whole numbers, each within `range`; `nonEmpty` refuses [].
  std::optional<std::vector<std::int64_t>> integers(std::string_view key, Integers range, bool nonEmpty,
                                                    Field field = {});
  // An array of texts, each exactly one of `allowed`; `nonEmpty` refuses [].
  std::optional<std::vector<std::string>> choices(std::string_view key, std::span<const std::string_view> allowed,
                                                  bool nonEmpty, Field field = {});
  // An object's members, to read on with a nested RequestParams.
  std::optional<protocol::Params> object(std::string_view key, Field field = {});

  // Present and not null.
  bool has(std::string_view key) const;
  // Present, null included.
  bool present(std::string_view key) const;

  // Refuses the request with `message` unless it is refused already: for
  // checks across members ("x, y, width and height must be provided together").
  void refuse(std::string message);
  // Refuses member `key`, read already, as out of range, with the
  // field-naming message: for checks of a module's own ("a colour").
  void refuseValue(std::string_view key, std::string_view expected);

  // The first refusal's message, or nothing when every read so far passed.
  const std::optional<std::string>& error() const { return error_; }
  bool ok() const { return !error_; }

 private:
  const protocol::AnyCodable* find(std::string_view key) const;
  // The member to read, or nothing after an earlier refusal, when it is
  // absent (refused when required), or when it is null and null is absence.
  const protocol::AnyCodable* member(std::string_view key, const Field& field);
  void refuseType(std::string_view key, const protocol::AnyCodable& value, std::string_view expected,
                  const Field& field);
  void refuseValue(std::string_view key, const protocol::AnyCodable& value, std::string_view expected,
                   const Field& field);
  // The whole number a value reads as (see Integers), in range or not.
  static std::optional<std::int64_t> whole(const protocol::AnyCodable& value, bool truncate);
  static std::optional<std::int64_t> wholeIn(const protocol::AnyCodable& value, Integers range);

  const protocol::Params* members_;  // none: the request has no parameters
  std::string prefix_;
  std::optional<std::string> error_;
};

}  // namespace marvokel::daemon
