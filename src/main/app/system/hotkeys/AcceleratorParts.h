#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/text/Utf8.h"

namespace marvokel::hotkeys {

// The parts of an accelerator text: the whole text and each part trimmed,
// split on "+", empty parts skipped (so "Cmd++4" is Cmd and 4). The views
// point into `text`.
inline std::vector<std::string_view> accelerator_parts(std::string_view text) {
  std::vector<std::string_view> parts;
  std::string_view rest = text::trim_unicode_whitespace(text);
  while (true) {
    const auto plus = rest.find('+');
    const std::string_view part = text::trim_unicode_whitespace(rest.substr(0, plus));
    if (!part.empty()) parts.push_back(part);
    if (plus == std::string_view::npos) break;
    rest = rest.substr(plus + 1);
  }
  return parts;
}

inline std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace marvokel::hotkeys
