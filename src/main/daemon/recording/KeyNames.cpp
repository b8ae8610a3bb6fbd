#include "daemon/recording/KeyNames.h"

#include <string_view>
#include <unordered_map>

namespace marvokel::daemon {

std::string keyCodeToKeyName(int keyCode) {
  static const std::unordered_map<int, std::string_view> names = {
      // Letters
      {0, "A"}, {1, "S"}, {2, "D"}, {3, "F"}, {4, "H"}, {5, "G"}, {6, "Z"}, {7, "X"}, {8, "C"}, {9, "V"},
      {11, "B"}, {12, "Q"}, {13, "W"}, {14, "E"}, {15, "R"}, {16, "Y"}, {17, "T"}, {31, "O"}, {32, "U"},
      {34, "I"}, {35, "P"}, {37, "L"}, {38, "J"}, {40, "K"}, {45, "N"}, {46, "M"},
      // Digits
      {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"}, {23, "5"}, {22, "6"}, {26, "7"}, {28, "8"}, {25, "9"}, {29, "0"},
      // Punctuation, by the character itself
      {24, "="}, {27, "-"}, {30, "]"}, {33, "["}, {39, "'"}, {41, ";"}, {42, "\\"}, {43, ","}, {44, "/"},
      {47, "."}, {50, "`"},
      // Named keys
      {36, "Return"}, {48, "Tab"}, {49, "Space"}, {51, "Delete"}, {53, "Escape"}, {55, "Command"},
      {56, "Shift"}, {57, "CapsLock"}, {58, "Option"}, {59, "Control"}, {60, "RightShift"},
      {61, "RightOption"}, {62, "RightControl"}, {63, "Fn"}, {114, "Help"}, {115, "Home"}, {116, "PageUp"},
      {117, "ForwardDelete"}, {119, "End"}, {121, "PageDown"}, {123, "LeftArrow"}, {124, "RightArrow"},
      {125, "DownArrow"}, {126, "UpArrow"},
      // Function keys
      {122, "F1"}, {120, "F2"}, {99, "F3"}, {118, "F4"}, {96, "F5"}, {97, "F6"}, {98, "F7"}, {100, "F8"},
      {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"}, {105, "F13"}, {107, "F14"}, {113, "F15"},
      {106, "F16"}, {64, "F17"}, {79, "F18"}, {80, "F19"}, {90, "F20"},
      // Keypad
      {65, "KeypadDecimal"}, {67, "KeypadMultiply"}, {69, "KeypadPlus"}, {71, "KeypadClear"},
      {75, "KeypadDivide"}, {76, "KeypadEnter"}, {78, "KeypadMinus"}, {81, "KeypadEquals"}, {82, "Keypad0"},
      {83, "Keypad1"}, {84, "Keypad2"}, {85, "Keypad3"}, {86, "Keypad4"}, {87, "Keypad5"}, {88, "Keypad6"},
      {89, "Keypad7"}, {91, "Keypad8"}, {92, "Keypad9"},
  };
  if (const auto it = names.find(keyCode); it != names.end()) return std::string(it->second);
  return "Key" + std::to_string(keyCode);
}

}  // namespace marvokel::daemon
