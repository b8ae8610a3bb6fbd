#pragma once

#include <string>
#include <string_view>

namespace marvokel::primitives {

// "{label} ({shortcut})" when the shortcut label is not empty, else the
// label alone: the tooltip text of a button with a shortcut.
std::string label_with_shortcut(std::string_view label, std::string_view shortcut);

// The same for an accelerator ("CommandOrControl+Z"), shown as this desktop's
// compact shortcut label.
std::string label_with_accelerator(std::string_view label, std::string_view accelerator);

}  // namespace marvokel::primitives
