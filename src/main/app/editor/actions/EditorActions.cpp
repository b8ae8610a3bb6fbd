#include "app/editor/actions/EditorActions.h"

#include <array>

#include "app/editor/toolbar/ToolTable.h"

namespace marvokel::editor {
namespace {

constexpr std::array<std::string_view, kEditorActionCount> kNames{
    "editor::ToolSelect",
    "editor::ToolPen",
    "editor::ToolHighlight",
    "editor::ToolRectangle",
    "editor::ToolCircle",
    "editor::ToolLine",
    "editor::ToolArrow",
    "editor::ToolText",
    "editor::ToolNumber",
    "editor::ToolRedact",
    "editor::ToolCrop",
    "editor::ToolWallpaper",
    "editor::Undo",
    "editor::Redo",
    "editor::CopyAnnotation",
    "editor::CutAnnotation",
    "editor::PasteAnnotation",
    "editor::DeleteAnnotation",
    "editor::SelectAllAnnotations",
    "editor::SaveScreenshot",
    "editor::PrintScreenshot",
    "editor::DeleteScreenshot",
    "editor::CloudUpload",
    "editor::ZoomIn",
    "editor::ZoomOut",
    "editor::ZoomReset",
    "editor::ApplyCrop",
    "editor::CancelCrop",
    "editor::ToggleCaptureMode",
    "editor::TogglePalette",
    "editor::CopyScreenshot",
};

}  // namespace

std::string_view action_name(EditorAction action) { return kNames[static_cast<std::size_t>(action)]; }

std::optional<EditorAction> action_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<EditorAction>(i);
  }
  return std::nullopt;
}

// The twelve tool actions come first, in tool index order.
EditorAction tool_action(std::uint8_t tool_index) { return static_cast<EditorAction>(tool_index); }

std::optional<std::uint8_t> action_tool(EditorAction action) {
  const auto index = static_cast<std::uint8_t>(action);
  if (index >= toolbar::kToolCount) return std::nullopt;
  return index;
}

}  // namespace marvokel::editor
