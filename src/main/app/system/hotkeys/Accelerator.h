#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Accelerator texts ("CommandOrControl+Shift+4") and the hot keys they name.
namespace marvokel::hotkeys {

// Modifier bits of a hot key. "CommandOrControl" and its spellings bind
// Control on this desktop; "Command", "Cmd", "Super" and "Meta" bind Super.
enum Modifier : std::uint16_t {
  kOption = 1u << 0,
  kControl = 1u << 1,
  kShift = 1u << 2,
  kSuper = 1u << 3,
};

// The keys an accelerator can name, after the code values of the W3C
// KeyboardEvent code specification. The numbers are ours and never stored.
enum class KeyCode : std::uint16_t {
  Digit0 = 1, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  KeyA, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG, KeyH, KeyI, KeyJ, KeyK, KeyL, KeyM,
  KeyN, KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT, KeyU, KeyV, KeyW, KeyX, KeyY, KeyZ,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Space, Enter, Tab, Escape, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
  ArrowUp, ArrowDown, ArrowLeft, ArrowRight, PrintScreen,
  Equal, Minus, BracketLeft, BracketRight, Backslash, Semicolon, Quote, Comma, Period, Slash, Backquote,
};

// A set of modifiers and a key.
struct HotKey {
  std::uint16_t modifiers = 0;
  KeyCode key = KeyCode::Escape;

  // Modifiers in the high half, key code in the low half: two texts that
  // name one combination have one id.
  std::uint32_t id() const { return (std::uint32_t{modifiers} << 16) | static_cast<std::uint16_t>(key); }
  bool operator==(const HotKey&) const = default;
};

// The modifier a word names (compared ignoring ASCII case: "cmd", "Option",
// "CommandOrControl"), or none when the word is no modifier.
std::optional<Modifier> modifier_of(std::string_view word);

// The hot key an accelerator text names; none when the text is invalid
// (empty, a word before the key that is no modifier, a key outside the table).
std::optional<HotKey> parse_accelerator(std::string_view text);

}  // namespace marvokel::hotkeys
