#include "app/editor/toolbar/ToolTable.h"

#include <array>

#include "app/config/ShortcutsConfig.h"

namespace marvokel::toolbar {
namespace {

constexpr std::array<ToolInfo, kToolCount> kTools{{
    {0, "select", "Select", "mouse-pointer-2", "v"},
    {1, "pen", "Pen", "pencil", "p"},
    {2, "highlight", "Highlight", "highlighter", "h"},
    {3, "rectangle", "Rectangle", "square", "r"},
    {4, "circle", "Circle", "circle", "o"},
    {5, "line", "Line", "minus", "l"},
    {6, "arrow", "Arrow", "arrow-up", "a"},
    {7, "text", "Text", "type", "t"},
    {8, "number", "Number", "list-ordered", "n"},
    {9, "redact", "Redact", "eye-off", "x"},
    {10, "crop", "Crop", "crop", "c"},
    {11, "wallpaper", "Wallpaper", "wallpaper", "w"},
}};

}  // namespace

std::span<const ToolInfo> tool_table() { return kTools; }

const ToolInfo& tool_info(std::uint8_t index) { return kTools[index < kToolCount ? index : 0]; }

const std::string& tool_shortcut(const config::EditorShortcuts& shortcuts, std::uint8_t index) {
  switch (index) {
    case 1: return shortcuts.pen;
    case 2: return shortcuts.highlight;
    case 3: return shortcuts.rectangle;
    case 4: return shortcuts.circle;
    case 5: return shortcuts.line;
    case 6: return shortcuts.arrow;
    case 7: return shortcuts.text;
    case 8: return shortcuts.number;
    case 9: return shortcuts.redact;
    case 10: return shortcuts.crop;
    case 11: return shortcuts.wallpaper;
    default: return shortcuts.select;
  }
}

}  // namespace marvokel::toolbar
