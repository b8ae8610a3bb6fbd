#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

class QKeyEvent;

// Keystrokes in the key-binding syntax: modifier names and a key joined by
// "-" ("ctrl-shift-z", "secondary-s", "escape"). "secondary" is the
// platform's primary modifier, Control here; "cmd" is Super (Qt's Meta).
namespace marvokel::keymap {

struct Keystroke {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool cmd = false;
  std::string key;  // lower-case name: "z", "0", "equal", "enter", "f12", "+"
  bool operator==(const Keystroke&) const = default;
};

// Parses one keystroke; the error text names what was not understood.
std::expected<Keystroke, std::string> parse_keystroke(std::string_view text);

// The keystroke a key press stands for; none for a bare modifier press or a
// key that has no name in the syntax.
std::optional<Keystroke> keystroke_from_event(const QKeyEvent& event);

// Back to text, modifiers in the order ctrl, alt, cmd, shift.
std::string to_text(const Keystroke& keystroke);

}  // namespace marvokel::keymap
