#include "app/windows/video_editor/view/EditorKeys.h"

#include <QKeyEvent>

namespace marvokel::video_editor {
namespace {

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string named_key(int key) {
  switch (key) {
    case Qt::Key_Space: return "space";
    case Qt::Key_Escape: return "escape";
    case Qt::Key_Left: return "left";
    case Qt::Key_Right: return "right";
    case Qt::Key_Up: return "up";
    case Qt::Key_Down: return "down";
    case Qt::Key_Home: return "home";
    case Qt::Key_End: return "end";
    case Qt::Key_Backspace: return "backspace";
    case Qt::Key_Delete: return "delete";
    case Qt::Key_Return:
    case Qt::Key_Enter: return "enter";
    case Qt::Key_Tab: return "tab";
    default: return {};
  }
}

}  // namespace

KeyPress key_press_from_event(const QKeyEvent& event) {
  KeyPress press;
  const auto mods = event.modifiers();
  press.secondary = mods.testFlag(Qt::ControlModifier);
  press.alt = mods.testFlag(Qt::AltModifier);
  press.shift = mods.testFlag(Qt::ShiftModifier);
  press.key = named_key(event.key());
  if (!press.key.empty()) return press;
  const int key = event.key();
  // Letters and digits by their key, not by the text the modifiers make of them.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    press.key = std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
  } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    press.key = std::string(1, static_cast<char>('0' + (key - Qt::Key_0)));
  } else if (key > 0x20 && key < 0x7f) {
    press.key = std::string(1, static_cast<char>(key));
  }
  return press;
}

KeyOutcome resolve_key(const KeyPress& press, const KeyFocus& focus, const SidebarKeys& sidebar_keys) {
  KeyOutcome out;
  if (focus.data_editor_open) return out;
  const std::string& key = press.key;
  if (key == "escape") {
    out.handled = true;
    if (!focus.menu_visible) out.command = KeyCommand::Escape;
    return out;
  }
  if (focus.text_field_focused) return out;
  if (!focus.view_focused) {
    if (!focus.button_focused) return out;
    if (key == "space" || key == "enter") return out;
  }

  auto fixed = [&](KeyCommand command, double seconds = 0) {
    out.handled = true;
    out.command = command;
    out.seek_seconds = seconds;
  };

  if (press.secondary) {
    if (key == "backspace") fixed(KeyCommand::DeleteVideo);
    else if (key == "s") fixed(KeyCommand::OpenExportTab);
    else if (key == "z") fixed(press.shift ? KeyCommand::Redo : KeyCommand::Undo);
    else if (key == "y" && !press.shift) fixed(KeyCommand::Redo);  // as Linux programs redo
    else if (key == "=" || key == "+") fixed(KeyCommand::ZoomIn);
    else if (key == "-") fixed(KeyCommand::ZoomOut);
    else if (key == "0") fixed(KeyCommand::ZoomReset);
    return out;
  }
  if (press.alt) {
    if (key == "left") fixed(KeyCommand::MoveClipEarlier);
    else if (key == "right") fixed(KeyCommand::MoveClipLater);
    return out;
  }

  if (key == "space") fixed(KeyCommand::TogglePlayback);
  else if (key == "c") fixed(KeyCommand::ToggleCutTool);
  else if (key == "f") fixed(KeyCommand::FitTimeline);
  else if (key == "left") fixed(KeyCommand::SeekBy, press.shift ? -5.0 : -1.0);
  else if (key == "right") fixed(KeyCommand::SeekBy, press.shift ? 5.0 : 1.0);
  else if (key == "home") fixed(KeyCommand::SeekToStart);
  else if (key == "end") fixed(KeyCommand::SeekToEnd);
  else if (key == "backspace" || key == "delete") fixed(KeyCommand::DeleteSelected);
  else if (key == ",") fixed(KeyCommand::SeekBy, -1.0 / 30.0);
  else if (key == ".") fixed(KeyCommand::SeekBy, 1.0 / 30.0);

  if (press.shift || key.empty()) return out;
  for (std::size_t i = 0; i < sidebar_keys.size(); ++i) {
    if (!sidebar_keys[i].empty() && ascii_iequal(sidebar_keys[i], key)) {
      out.handled = true;
      out.sidebar_tab = static_cast<int>(i);
      break;
    }
  }
  return out;
}

}  // namespace marvokel::video_editor
