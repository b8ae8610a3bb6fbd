#pragma once

#include <string>

namespace marvokel::daemon {

// The name keys.json gives a virtual key code ("A", "Return", "F5",
// "Keypad7", ...); codes without a name give "Key" and the code.
std::string keyCodeToKeyName(int keyCode);

}  // namespace marvokel::daemon
