#include "app/system/hotkeys/Accelerator.h"

#include <array>
#include <string>
#include <utility>

#include "app/system/hotkeys/AcceleratorParts.h"
#include "common/text/Ascii.h"

namespace marvokel::hotkeys {
namespace {

KeyCode offset(KeyCode first, int by) { return static_cast<KeyCode>(static_cast<int>(first) + by); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

std::optional<KeyCode> named_key(const std::string& key) {
  static const std::array<std::pair<std::string_view, KeyCode>, 46> table{{
      {"SPACE", KeyCode::Space},
      {"ENTER", KeyCode::Enter}, {"RETURN", KeyCode::Enter},
      {"TAB", KeyCode::Tab},
      {"ESC", KeyCode::Escape}, {"ESCAPE", KeyCode::Escape},
      {"BACKSPACE", KeyCode::Backspace},
      {"DELETE", KeyCode::Delete}, {"DEL", KeyCode::Delete},
      {"INSERT", KeyCode::Insert},
      {"HOME", KeyCode::Home},
      {"END", KeyCode::End},
      {"PAGEUP", KeyCode::PageUp},
      {"PAGEDOWN", KeyCode::PageDown},
      {"UP", KeyCode::ArrowUp}, {"ARROWUP", KeyCode::ArrowUp},
      {"DOWN", KeyCode::ArrowDown}, {"ARROWDOWN", KeyCode::ArrowDown},
      {"LEFT", KeyCode::ArrowLeft}, {"ARROWLEFT", KeyCode::ArrowLeft},
      {"RIGHT", KeyCode::ArrowRight}, {"ARROWRIGHT", KeyCode::ArrowRight},
      {"PRINTSCREEN", KeyCode::PrintScreen},
      {"PLUS", KeyCode::Equal}, {"=", KeyCode::Equal}, {"EQUAL", KeyCode::Equal},
      {"-", KeyCode::Minus}, {"MINUS", KeyCode::Minus},
      {"[", KeyCode::BracketLeft}, {"BRACKETLEFT", KeyCode::BracketLeft},
      {"]", KeyCode::BracketRight}, {"BRACKETRIGHT", KeyCode::BracketRight},
      {"\\", KeyCode::Backslash}, {"BACKSLASH", KeyCode::Backslash},
      {";", KeyCode::Semicolon}, {"SEMICOLON", KeyCode::Semicolon},
      {"'", KeyCode::Quote}, {"QUOTE", KeyCode::Quote},
      {",", KeyCode::Comma}, {"COMMA", KeyCode::Comma},
      {".", KeyCode::Period}, {"PERIOD", KeyCode::Period},
      {"/", KeyCode::Slash}, {"SLASH", KeyCode::Slash},
      {"`", KeyCode::Backquote}, {"BACKQUOTE", KeyCode::Backquote},
  }};
  for (const auto& [name, code] : table)
    if (name == key) return code;
  return std::nullopt;
}

std::optional<KeyCode> key_of(const std::string& key) {
  if (key.starts_with("DIGIT")) {
    const std::string_view rest = std::string_view(key).substr(5);
    if (rest.size() == 1 && is_digit(rest[0])) return offset(KeyCode::Digit0, rest[0] - '0');
    return std::nullopt;
  }
  if (key.size() == 1 && is_digit(key[0])) return offset(KeyCode::Digit0, key[0] - '0');
  if (key.starts_with("KEY")) {
    const std::string_view rest = std::string_view(key).substr(3);
    if (rest.size() == 1 && is_letter(rest[0])) return offset(KeyCode::KeyA, rest[0] - 'A');
    return std::nullopt;
  }
  if (key.size() == 1 && is_letter(key[0])) return offset(KeyCode::KeyA, key[0] - 'A');
  if (key.size() >= 2 && key[0] == 'F') {
    const std::string_view number = std::string_view(key).substr(1);
    int value = 0;
    bool digits = true;
    for (char c : number) {
      if (!is_digit(c) || value > 12) {
        digits = false;
        break;
      }
      value = value * 10 + (c - '0');
    }
    // "F" followed by a decimal 1-12; any other F-word may still be a named key.
    if (digits && value >= 1 && value <= 12) return offset(KeyCode::F1, value - 1);
  }
  return named_key(key);
}

}  // namespace

std::optional<Modifier> modifier_of(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, Modifier>, 13> table{{
      {"ALT", kOption}, {"OPTION", kOption},
      {"CTRL", kControl}, {"CONTROL", kControl},
      {"COMMANDORCONTROL", kControl}, {"CMDORCTRL", kControl}, {"COMMANDORCTRL", kControl}, {"CMDORCONTROL", kControl},
      {"SHIFT", kShift},
      {"CMD", kSuper}, {"COMMAND", kSuper}, {"SUPER", kSuper}, {"META", kSuper},
  }};
  for (const auto& [name, bit] : table)
    if (text::equals_ignoring_ascii_case(name, word)) return bit;
  return std::nullopt;
}

std::optional<HotKey> parse_accelerator(std::string_view text) {
  const auto parts = accelerator_parts(text);
  if (parts.empty()) return std::nullopt;

  HotKey hotkey;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto bit = modifier_of(parts[i]);
    if (!bit) return std::nullopt;
    hotkey.modifiers |= *bit;
  }
  const auto key = key_of(ascii_upper(parts.back()));
  if (!key) return std::nullopt;
  hotkey.key = *key;
  return hotkey;
}

}  // namespace marvokel::hotkeys
