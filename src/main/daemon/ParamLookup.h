#pragma once

#include <optional>
#include <string_view>

#include "common/protocol/AnyCodable.h"

namespace marvokel::daemon {

// A request parameter by name; nothing when there are no parameters or no such member.
inline std::optional<protocol::AnyCodable> param(const std::optional<protocol::Params>& params,
                                                 std::string_view name) {
  if (!params) return std::nullopt;
  const auto found = params->find(std::string(name));
  if (found == params->end()) return std::nullopt;
  return found->second;
}

}  // namespace marvokel::daemon
