#include "app/ui/primitives/ShortcutText.h"

#include <fmt/format.h>

namespace marvokel::primitives {

std::string label_with_shortcut(std::string_view label, std::string_view shortcut) {
  if (shortcut.empty()) return std::string(label);
  return fmt::format("{} ({})", label, shortcut);
}

}  // namespace marvokel::primitives
