#include "app/theme/Appearance.h"

#include "app/system/native/PortalAppearance.h"

namespace marvokel::theme {

std::uint8_t parse_mode(std::string_view mode) {
  if (mode == "light") return kLight;
  if (mode == "dark") return kDark;
  return kFollowSystem;
}

std::uint8_t system_is_dark(std::uint8_t mode) {
  if (mode != kFollowSystem) return mode;
  return appearance_of_color_scheme(native::read_portal_color_scheme());
}

std::uint8_t appearance_of_color_scheme(std::optional<std::uint32_t> scheme) {
  return scheme == native::kColorSchemePreferDark ? kDark : kLight;
}

}  // namespace marvokel::theme
