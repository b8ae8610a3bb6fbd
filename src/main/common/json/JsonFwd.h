#pragma once

// The Json type by name only, for headers that take or return it without
// touching its members: the full nlohmann header costs every source that
// includes it seconds of compile time. Sources that use the value include
// "common/json/Json.h".
#include <nlohmann/json_fwd.hpp>

namespace marvokel::json {

// Insertion-ordered, so objects are written back in the order they were built.
using Json = nlohmann::ordered_json;

}  // namespace marvokel::json
