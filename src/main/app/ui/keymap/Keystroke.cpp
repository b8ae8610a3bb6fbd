#include "app/ui/keymap/Keystroke.h"

#include <QKeyEvent>

#include <array>
#include <vector>

#include <fmt/format.h>

namespace marvokel::keymap {
namespace {

struct NamedKey {
  std::string_view name;
  int qt_key;
};

// Keys with names longer than one character, and the names of the
// punctuation keys the syntax spells out.
constexpr std::array kNamedKeys{
    NamedKey{"enter", Qt::Key_Return},     NamedKey{"escape", Qt::Key_Escape},
    NamedKey{"space", Qt::Key_Space},      NamedKey{"tab", Qt::Key_Tab},
    NamedKey{"backspace", Qt::Key_Backspace}, NamedKey{"delete", Qt::Key_Delete},
    NamedKey{"insert", Qt::Key_Insert},    NamedKey{"home", Qt::Key_Home},
    NamedKey{"end", Qt::Key_End},          NamedKey{"pageup", Qt::Key_PageUp},
    NamedKey{"pagedown", Qt::Key_PageDown}, NamedKey{"up", Qt::Key_Up},
    NamedKey{"down", Qt::Key_Down},        NamedKey{"left", Qt::Key_Left},
    NamedKey{"right", Qt::Key_Right},      NamedKey{"equal", Qt::Key_Equal},
    NamedKey{"minus", Qt::Key_Minus},
};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_function_key(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'f') return false;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  const int number = std::stoi(std::string(key.substr(1)));
  return number >= 1 && number <= 35;
}

bool known_key(std::string_view key) {
  if (key.size() == 1) return static_cast<unsigned char>(key[0]) > ' ' && static_cast<unsigned char>(key[0]) < 0x7f;
  if (is_function_key(key)) return true;
  for (const auto& named : kNamedKeys) {
    if (named.name == key) return true;
  }
  return false;
}

// The parts between "-"; a "-" right after a separator is the minus key
// itself ("ctrl--").
std::vector<std::string_view> split_parts(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '-') continue;
    if (i == start && i + 1 == text.size() && !parts.empty()) break;
    parts.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

std::expected<Keystroke, std::string> parse_keystroke(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("empty keystroke"));
  const std::vector<std::string_view> parts = split_parts(text);
  Keystroke keystroke;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (part == "ctrl" || part == "control" || part == "secondary") {
      keystroke.ctrl = true;
    } else if (part == "alt" || part == "option") {
      keystroke.alt = true;
    } else if (part == "shift") {
      keystroke.shift = true;
    } else if (part == "cmd" || part == "super" || part == "win" || part == "meta") {
      keystroke.cmd = true;
    } else {
      return std::unexpected(fmt::format("unknown modifier '{}'", part));
    }
  }
  const std::string_view key = parts.back();
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') {
    // An upper-case letter is that letter with Shift.
    keystroke.shift = true;
    keystroke.key = lower(key);
    return keystroke;
  }
  if (!known_key(key)) return std::unexpected(fmt::format("unknown key '{}'", key));
  keystroke.key = std::string(key);
  return keystroke;
}

std::optional<Keystroke> keystroke_from_event(const QKeyEvent& event) {
  const int key = event.key();
  switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_AltGr:
      return std::nullopt;
    default:
      break;
  }
  Keystroke keystroke;
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  keystroke.ctrl = modifiers.testFlag(Qt::ControlModifier);
  keystroke.alt = modifiers.testFlag(Qt::AltModifier);
  keystroke.shift = modifiers.testFlag(Qt::ShiftModifier);
  keystroke.cmd = modifiers.testFlag(Qt::MetaModifier);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    keystroke.key = std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
  } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    keystroke.key = std::string(1, static_cast<char>('0' + (key - Qt::Key_0)));
  } else if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
    keystroke.key = fmt::format("f{}", key - Qt::Key_F1 + 1);
  } else if (key == Qt::Key_Enter) {
    keystroke.key = "enter";
  } else if (key == Qt::Key_Backtab) {
    keystroke.key = "tab";
  } else {
    for (const auto& named : kNamedKeys) {
      if (named.qt_key == key) keystroke.key = std::string(named.name);
    }
    if (keystroke.key.empty() && key > ' ' && key < 0x7f) {
      keystroke.key = std::string(1, static_cast<char>(key));
      // Shift is how the character was typed ("+" on most layouts), not part
      // of the keystroke.
      keystroke.shift = false;
    }
  }
  if (keystroke.key.empty()) return std::nullopt;
  return keystroke;
}

std::string to_text(const Keystroke& keystroke) {
  std::string out;
  if (keystroke.ctrl) out += "ctrl-";
  if (keystroke.alt) out += "alt-";
  if (keystroke.cmd) out += "cmd-";
  if (keystroke.shift) out += "shift-";
  return out + keystroke.key;
}

}  // namespace marvokel::keymap
