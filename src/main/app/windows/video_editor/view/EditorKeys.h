#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

class QKeyEvent;

namespace marvokel::video_editor {

// A key press as the editor's key table reads it: the key's name ("space",
// "left", "s", ",") and the modifiers; "secondary" is Control.
struct KeyPress {
  std::string key;
  bool secondary = false;
  bool alt = false;
  bool shift = false;
};

// The key's name for the table; empty for keys the editor never handles.
KeyPress key_press_from_event(const QKeyEvent& event);

// Where keyboard focus is when the key arrives.
struct KeyFocus {
  bool data_editor_open = false;
  bool menu_visible = false;
  bool text_field_focused = false;  // one of the editor's text fields
  bool view_focused = false;        // the editor view itself
  bool button_focused = false;      // a button inside the editor
};

// The fixed commands of the editor's keys.
enum class KeyCommand {
  None,
  Escape,
  DeleteVideo,
  OpenExportTab,
  Undo,
  Redo,
  ZoomIn,
  ZoomOut,
  ZoomReset,
  MoveClipEarlier,
  MoveClipLater,
  TogglePlayback,
  ToggleCutTool,
  FitTimeline,
  SeekBy,
  SeekToStart,
  SeekToEnd,
  DeleteSelected,
};

// What one key press does: a fixed command (with its seek amount), then
// possibly a sidebar tab; `handled` keys are consumed.
struct KeyOutcome {
  bool handled = false;
  KeyCommand command = KeyCommand::None;
  double seek_seconds = 0;
  std::optional<int> sidebar_tab;
};

// The ten sidebar keys in tab order.
using SidebarKeys = std::array<std::string, 10>;

KeyOutcome resolve_key(const KeyPress& press, const KeyFocus& focus, const SidebarKeys& sidebar_keys);

}  // namespace marvokel::video_editor
