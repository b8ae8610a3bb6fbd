#include "app/system/hotkeys/ShortcutLabel.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "app/system/hotkeys/AcceleratorParts.h"
#include "common/text/Ascii.h"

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
  static constexpr std::string_view kCommand = "\u2318";
  static constexpr std::string_view kControl = "\u2303";
  static constexpr std::string_view kOption = "\u2325";
  static constexpr std::string_view kShift = "\u21E7";
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> table{{
      {"COMMANDORCONTROL", kControl}, {"CMDORCTRL", kControl}, {"COMMANDORCTRL", kControl}, {"CMDORCONTROL", kControl},
      {"COMMAND", kCommand}, {"CMD", kCommand}, {"META", kCommand}, {"SUPER", kCommand},
      {"CONTROL", kControl}, {"CTRL", kControl},
      {"ALT", kOption}, {"OPTION", kOption},
      {"SHIFT", kShift},
  }};
  for (const auto& [name, glyph] : table)
    if (text::equals_ignoring_ascii_case(name, word)) return glyph;
  return {};
}

std::string shortcut_label(std::string_view text) { return label(text, " "); }

std::string shortcut_label_compact(std::string_view text) { return label(text, ""); }

}  // namespace marvokel::hotkeys
