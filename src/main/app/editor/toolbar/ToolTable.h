#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace marvokel::config {
struct EditorShortcuts;
}

// The fixed texts of the twelve editor tools, by tool index (the stored
// value of `EditorTool`: 0 select, 1 pen, ... 11 wallpaper).
namespace marvokel::toolbar {

inline constexpr std::size_t kToolCount = 12;

struct ToolInfo {
  std::uint8_t index;
  std::string_view id;
  std::string_view label;
  std::string_view icon;
  std::string_view default_shortcut;
};

// The tools in index order.
std::span<const ToolInfo> tool_table();
// The entry of a tool index; index 0 (select) for an index out of range.
const ToolInfo& tool_info(std::uint8_t index);

// The configured key of a tool in the settings' `shortcuts.editor`.
const std::string& tool_shortcut(const config::EditorShortcuts& shortcuts, std::uint8_t index);

}  // namespace marvokel::toolbar
