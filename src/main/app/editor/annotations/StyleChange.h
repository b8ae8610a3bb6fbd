#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The one message the editor's option controls (title bar, tool options,
// background sheet, background editor) send to the window. Kinds that set one
// stored value are named after that value's key in the settings section
// "editor" or in WallpaperSettings; the others after what they do.
namespace marvokel::editor {

enum class StyleKind {
  // Settings section "editor".
  LastTool,          // index: the tool (EditorTool index)
  Color,             // text
  StrokeWidth,       // number
  ArrowStyle,        // text
  HighlightOpacity,  // number
  HighlightColor,    // text
  NumberStyle,       // text
  NumberSize,        // text
  NumberStartValue,  // number
  TextBackground,    // flag
  TextFontSize,      // number
  TextFontFamily,    // text
  RedactStyle,       // text
  RedactIntensity,   // number
  ShapeFillMode,     // text
  // WallpaperSettings fields.
  BackgroundBlur,  // number
  Noise,           // number
  Padding,         // number
  Inset,           // number
  Corners,         // number
  Shadow,          // number
  Spacing,         // number
  Balance,         // flag
  AspectRatio,     // text
  WindowFrame,     // text: the frame style
  // Background choices of the sheet.
  UseBuiltinWallpaper,     // text: id
  UseDesktopWallpaper,     // none
  ClearBackground,         // none
  SelectCustomBackground,  // text: id
  DeleteCustomBackground,  // text: id
  RemoveLayers,            // none: every attached image goes
  // Presets.
  ApplyPreset,          // text: id
  OpenPresetSave,       // none
  CancelPresetSave,     // none
  SavePreset,           // none
  DeletePreset,         // none
  ToggleDefaultPreset,  // none
  // The background editor form.
  OpenBackgroundEditor,  // text: id, or none for a new background
  CloseBackgroundEditor,  // none
  AddGradientColor,       // none
  RemoveGradientColor,    // index
  SelectGradientColor,    // index
  PickPaletteColor,       // text: hex
  GradientAngle,          // number
  BackgroundType,         // text
  PickBackgroundImage,    // none
  SaveBackground,         // none
  GradientColorText,      // text and index
};

// The hex field of the gradient colour at `index` now reads `text`.
struct IndexedText {
  std::string text;
  std::size_t index = 0;
  bool operator==(const IndexedText&) const = default;
};

using StylePayload = std::variant<std::monostate, std::string, double, bool, std::size_t, IndexedText>;

struct StyleChange {
  StyleKind kind = StyleKind::Color;
  StylePayload payload;

  static StyleChange none(StyleKind kind) { return {kind, std::monostate{}}; }
  static StyleChange text(StyleKind kind, std::string value) { return {kind, std::move(value)}; }
  static StyleChange number(StyleKind kind, double value) { return {kind, value}; }
  static StyleChange flag(StyleKind kind, bool value) { return {kind, value}; }
  static StyleChange index(StyleKind kind, std::size_t value) { return {kind, value}; }
  static StyleChange indexed_text(StyleKind kind, std::string text, std::size_t index) {
    return {kind, IndexedText{std::move(text), index}};
  }

  // The payload when it is of that type; none otherwise.
  const std::string* text_value() const { return std::get_if<std::string>(&payload); }
  std::optional<double> number_value() const;
  std::optional<bool> flag_value() const;
  std::optional<std::size_t> index_value() const;
  const IndexedText* indexed_text_value() const { return std::get_if<IndexedText>(&payload); }

  bool operator==(const StyleChange&) const = default;
};

// The stored key a kind sets ("color", "padding", ...); empty for the kinds
// named after what they do.
std::string_view style_key(StyleKind kind);
// True for the kinds of the settings section "editor" other than LastTool.
bool is_editor_style(StyleKind kind);

}  // namespace marvokel::editor
