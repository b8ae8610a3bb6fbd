#pragma once

#include <cstdint>
#include <optional>

namespace marvokel::daemon::native {

// The virtual key code keys.json uses for an X keysym (the unshifted symbol
// of the key); none for symbols without one.
std::optional<int> virtualKeyCodeForKeysym(std::uint32_t keysym);

// The keys.json modifier flag a modifier key's keysym holds (0 for other keys).
std::uint32_t modifierFlagForKeysym(std::uint32_t keysym);

// Modifier keys only change the held modifiers; they are not key events of
// their own (as Caps Lock is not).
bool isModifierKeysym(std::uint32_t keysym);

}  // namespace marvokel::daemon::native
