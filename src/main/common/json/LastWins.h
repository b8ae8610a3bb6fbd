#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/JsonFwd.h"

namespace marvokel::json {

// As parse_strict, except that a key given twice in one object is no error:
// the later value counts, at the place of the first (documents that are read
// the way a generic JSON value reads them).
std::expected<Json, std::string> parse_last_wins(std::string_view text);

// Where a key sits: the keys leading to it from the root, an array element
// named by its position ("0", "1", ...).
using KeyPath = std::vector<std::string>;

// As parse_last_wins, and `repeated` receives each key given more than once
// (once, in reading order), for readers that refuse a repeat of some keys and
// not of others.
std::expected<Json, std::string> parse_noting_repeats(std::string_view text, std::vector<KeyPath>& repeated);

}  // namespace marvokel::json
