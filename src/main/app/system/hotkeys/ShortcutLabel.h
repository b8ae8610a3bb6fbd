#pragma once

#include <string>
#include <string_view>

// Accelerator texts shown as glyphs: ⌃ Control, ⌥ Option (Alt), ⇧ Shift and
// ⌘ for Super. "CommandOrControl" binds Control here, so it shows ⌃.
namespace marvokel::hotkeys {

// The glyph of a modifier word (compared case-insensitively), or empty when
// the word is no modifier.
std::string_view modifier_glyph(std::string_view word);

// The modifiers' glyphs in the order written, then the key as written; one
// blank between parts ("⌃ ⇧ 4"). Empty text gives an empty label.
std::string shortcut_label(std::string_view text);
// The same without separators ("⌃⇧4").
std::string shortcut_label_compact(std::string_view text);

}  // namespace marvokel::hotkeys
