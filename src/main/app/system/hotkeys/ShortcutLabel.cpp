#include "app/system/hotkeys/ShortcutLabel.h"

#include <optional>
#include <vector>

#include "app/system/hotkeys/Accelerator.h"
#include "app/system/hotkeys/AcceleratorParts.h"

namespace marvokel::hotkeys {
namespace {

std::string label(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> glyphs;
  std::optional<std::string_view> key;
  for (const std::string_view part : accelerator_parts(text)) {
    const std::string_view glyph = modifier_glyph(part);
    if (glyph.empty()) {
      key = part;  // a later miss replaces an earlier one
    } else {
      glyphs.push_back(glyph);
    }
  }
  if (key) glyphs.push_back(*key);
  std::string out;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (i > 0) out += separator;
    out += glyphs[i];
  }
  return out;
}

}  // namespace

std::string_view modifier_glyph(std::string_view word) {
  const auto modifier = modifier_of(word);
  if (!modifier) return {};
  switch (*modifier) {
    case kControl: return "\u2303";
    case kOption: return "\u2325";
    case kShift: return "\u21E7";
    case kSuper: return "\u2318";
  }
  return {};
}

std::string shortcut_label(std::string_view text) { return label(text, " "); }

std::string shortcut_label_compact(std::string_view text) { return label(text, ""); }

}  // namespace marvokel::hotkeys
