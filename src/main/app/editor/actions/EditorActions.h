#pragma once

#include <cstdint>
#include <cstddef>
#include <optional>
#include <string_view>


// The editor window's unit actions (namespace "editor" of the keymap).
namespace marvokel::editor {

enum class EditorAction : std::uint8_t {
  ToolSelect,
  ToolPen,
  ToolHighlight,
  ToolRectangle,
  ToolCircle,
  ToolLine,
  ToolArrow,
  ToolText,
  ToolNumber,
  ToolRedact,
  ToolCrop,
  ToolWallpaper,
  Undo,
  Redo,
  CopyAnnotation,
  CutAnnotation,
  PasteAnnotation,
  DeleteAnnotation,
  SelectAllAnnotations,
  SaveScreenshot,
  PrintScreenshot,
  DeleteScreenshot,
  CloudUpload,
  ZoomIn,
  ZoomOut,
  ZoomReset,
  ApplyCrop,
  CancelCrop,
  ToggleCaptureMode,
  // Actions without a listener in the editor window.
  TogglePalette,
  CopyScreenshot,
};

inline constexpr std::size_t kEditorActionCount = 31;

// "editor::Undo" and so on.
std::string_view action_name(EditorAction action);
std::optional<EditorAction> action_from_name(std::string_view name);

// The tool action of a tool index, and the tool index of a tool action.
EditorAction tool_action(std::uint8_t tool_index);
std::optional<std::uint8_t> action_tool(EditorAction action);

}  // namespace marvokel::editor
