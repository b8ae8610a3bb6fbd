#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace marvokel::icon {

struct IconEntry {
  std::string_view name;
  // SVG path data in a 24 x 24 box, stroked, never filled.
  std::string_view path;
};

// The built-in icons, in their fixed order.
std::span<const IconEntry> icon_table();

struct IconPath {
  std::string_view path;
  float size = 0;
};

// The path of a named icon: an exact name first, then a loose match that
// ignores ASCII case and every character that is not a letter or digit
// ("Chevron Down" finds "chevron_down"). The first match in table order wins.
std::optional<IconPath> lookup_path(std::string_view name, float size);

}  // namespace marvokel::icon
