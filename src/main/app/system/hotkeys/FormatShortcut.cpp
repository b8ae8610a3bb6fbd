#include "app/system/hotkeys/FormatShortcut.h"

#include <QKeyEvent>

#include <array>
#include <utility>

#include "app/system/hotkeys/Accelerator.h"

namespace marvokel::hotkeys {
namespace {

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string key_part(const std::string& key) {
  if (key == "enter") return "Return";
  if (key == "space") return "Space";
  if (key == "up") return "Up";
  if (key == "down") return "Down";
  if (key == "left") return "Left";
  if (key == "right") return "Right";
  std::string out = key;
  if (!out.empty()) out[0] = ascii_upper(out[0]);
  return out;
}

std::string name_of(int key, bool shift) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return std::string(1, static_cast<char>('0' + (key - Qt::Key_0)));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return "f" + std::to_string(key - Qt::Key_F1 + 1);
  static constexpr std::array<std::pair<int, const char*>, 35> named{{
      {Qt::Key_Shift, "shift"}, {Qt::Key_Control, "control"}, {Qt::Key_Alt, "alt"}, {Qt::Key_AltGr, "alt"},
      {Qt::Key_Meta, "platform"}, {Qt::Key_Super_L, "platform"}, {Qt::Key_Super_R, "platform"},
      {Qt::Key_Escape, "escape"}, {Qt::Key_Return, "enter"}, {Qt::Key_Enter, "enter"}, {Qt::Key_Space, "space"},
      {Qt::Key_Tab, "tab"}, {Qt::Key_Backtab, "tab"}, {Qt::Key_Backspace, "backspace"}, {Qt::Key_Delete, "delete"},
      {Qt::Key_Insert, "insert"}, {Qt::Key_Home, "home"}, {Qt::Key_End, "end"}, {Qt::Key_PageUp, "pageup"},
      {Qt::Key_PageDown, "pagedown"}, {Qt::Key_Up, "up"}, {Qt::Key_Down, "down"}, {Qt::Key_Left, "left"},
      {Qt::Key_Right, "right"}, {Qt::Key_Print, "printscreen"},
      {Qt::Key_Minus, "-"}, {Qt::Key_Equal, "="}, {Qt::Key_BracketLeft, "["}, {Qt::Key_BracketRight, "]"},
      {Qt::Key_Backslash, "\\"}, {Qt::Key_Semicolon, ";"}, {Qt::Key_Apostrophe, "'"}, {Qt::Key_Comma, ","},
      {Qt::Key_Period, "."}, {Qt::Key_Slash, "/"},
  }};
  for (const auto& [code, name] : named)
    if (code == key) return name;
  if (key == Qt::Key_QuoteLeft) return "`";
  if (!shift) return {};
  // What Shift makes of the digit and punctuation keys on the US layout.
  static constexpr std::array<std::pair<int, const char*>, 21> shifted{{
      {Qt::Key_Exclam, "1"}, {Qt::Key_At, "2"}, {Qt::Key_NumberSign, "3"}, {Qt::Key_Dollar, "4"},
      {Qt::Key_Percent, "5"}, {Qt::Key_AsciiCircum, "6"}, {Qt::Key_Ampersand, "7"}, {Qt::Key_Asterisk, "8"},
      {Qt::Key_ParenLeft, "9"}, {Qt::Key_ParenRight, "0"}, {Qt::Key_Underscore, "-"}, {Qt::Key_Plus, "="},
      {Qt::Key_BraceLeft, "["}, {Qt::Key_BraceRight, "]"}, {Qt::Key_Bar, "\\"}, {Qt::Key_Colon, ";"},
      {Qt::Key_QuoteDbl, "'"}, {Qt::Key_Less, ","}, {Qt::Key_Greater, "."}, {Qt::Key_Question, "/"},
      {Qt::Key_AsciiTilde, "`"},
  }};
  for (const auto& [code, name] : shifted)
    if (code == key) return name;
  return {};
}

}  // namespace

Keystroke keystroke_of(const QKeyEvent& event) {
  const Qt::KeyboardModifiers held = event.modifiers();
  Keystroke keystroke;
  keystroke.control = held.testFlag(Qt::ControlModifier);
  keystroke.alt = held.testFlag(Qt::AltModifier);
  keystroke.shift = held.testFlag(Qt::ShiftModifier);
  keystroke.platform = held.testFlag(Qt::MetaModifier);
  keystroke.key = name_of(event.key(), keystroke.shift);
  return keystroke;
}

std::optional<std::string> format_shortcut(const Keystroke& keystroke, bool single_key) {
  const std::string& key = keystroke.key;
  if (key == "shift" || key == "control" || key == "alt" || key == "platform" || key == "function") return std::nullopt;
  if (single_key) {
    if (key.size() == 1 && is_ascii_alnum(key[0])) return key;
    return std::nullopt;
  }
  if (!keystroke.control && !keystroke.alt && !keystroke.shift && !keystroke.platform) return std::nullopt;
  if (key == "escape" || key.empty()) return std::nullopt;

  std::string text;
  if (keystroke.control) text += "Control+";
  if (keystroke.alt) text += "Alt+";
  if (keystroke.shift) text += "Shift+";
  if (keystroke.platform) text += "Super+";
  text += key_part(key);
  if (!parse_accelerator(text)) return std::nullopt;
  return text;
}

}  // namespace marvokel::hotkeys
