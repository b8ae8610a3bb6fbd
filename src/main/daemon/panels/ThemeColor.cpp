#include "daemon/panels/ThemeColor.h"

#include <charconv>
#include <cstdint>

namespace marvokel::daemon {

std::optional<QColor> themeColor(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  while (!s.empty() && s.back() == '#') s.remove_suffix(1);
  if (s.size() != 6) return std::nullopt;
  std::uint32_t value = 0;
  // from_chars alone would accept a leading sign or stop early: every character must be a digit.
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return std::nullopt;
  }
  std::from_chars(s.data(), s.data() + s.size(), value, 16);
  return QColor::fromRgbF(static_cast<float>((value >> 16) & 0xFF) / 255.0f,
                          static_cast<float>((value >> 8) & 0xFF) / 255.0f, static_cast<float>(value & 0xFF) / 255.0f,
                          1.0f);
}

}  // namespace marvokel::daemon
