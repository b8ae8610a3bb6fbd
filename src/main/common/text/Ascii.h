#pragma once

#include <cstddef>
#include <string_view>

namespace marvokel::text {

// Compares with the ASCII letters A-Z and a-z taken as equal; every other
// byte (non-ASCII included) must match exactly.
inline bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace marvokel::text
