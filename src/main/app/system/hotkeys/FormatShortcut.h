#pragma once

#include <optional>
#include <string>

class QKeyEvent;

// The shortcut recorders: a pressed key turned into accelerator text.
namespace marvokel::hotkeys {

// One key press as the recorders see it: the key's name ("a", "5",
// "escape", "enter", "f5", "pageup", "-", ...; a modifier pressed alone is
// "shift", "control", "alt", "platform" or "function") and the modifiers
// held. `platform` is the Super key.
struct Keystroke {
  std::string key;
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool platform = false;
  bool function = false;
};

// The keystroke of a Qt key press. Shifted symbols of the US layout are
// named by their unshifted key ("!" with Shift is "1"), so Shift+1 records
// as such; keys without a name here give an empty name.
Keystroke keystroke_of(const QKeyEvent& event);

// The accelerator text a keystroke records, or none. In single-key mode
// (tool keys inside a window) only a lone ASCII letter or digit counts, as
// typed, modifiers ignored. Otherwise a modifier must be held; the parts
// are written Control, Alt, Shift, Super, then the key; Escape never
// records; the result must parse.
std::optional<std::string> format_shortcut(const Keystroke& keystroke, bool single_key);

}  // namespace marvokel::hotkeys
