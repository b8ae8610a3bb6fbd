#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "common/json/JsonFwd.h"

namespace marvokel::json {

// As parse_strict, except that a key given twice in one object is no error:
// the later value counts, at the place of the first (documents that are read
// the way a generic JSON value reads them).
std::expected<Json, std::string> parse_last_wins(std::string_view text);

}  // namespace marvokel::json
