#include "app/ui/primitives/ShortcutText.h"

#include <fmt/format.h>

#include "app/system/hotkeys/ShortcutLabel.h"

namespace marvokel::primitives {

std::string label_with_shortcut(std::string_view label, std::string_view shortcut) {
  if (shortcut.empty()) return std::string(label);
  return fmt::format("{} ({})", label, shortcut);
}

std::string label_with_accelerator(std::string_view label, std::string_view accelerator) {
  return label_with_shortcut(label, hotkeys::shortcut_label_compact(accelerator));
}

}  // namespace marvokel::primitives
