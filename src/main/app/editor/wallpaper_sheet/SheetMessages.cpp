#include "app/editor/wallpaper_sheet/SheetMessages.h"

#include "app/editor/window/EditorState.h"

namespace marvokel::wallpaper_sheet::messages {

using editor::StyleChange;
using editor::StyleKind;

StyleChange close_sheet() { return StyleChange::index(StyleKind::LastTool, std::size_t(editor::EditorTool::Select)); }
StyleChange open_preset_save() { return StyleChange::none(StyleKind::OpenPresetSave); }
StyleChange cancel_preset_save() { return StyleChange::none(StyleKind::CancelPresetSave); }
// The name rides along: the field it is typed in belongs to the sheet.
StyleChange save_preset(std::string name) { return StyleChange::text(StyleKind::SavePreset, std::move(name)); }
StyleChange apply_preset(std::string id) { return StyleChange::text(StyleKind::ApplyPreset, std::move(id)); }
StyleChange toggle_default_preset() { return StyleChange::none(StyleKind::ToggleDefaultPreset); }
StyleChange delete_preset() { return StyleChange::none(StyleKind::DeletePreset); }
StyleChange open_background_editor(std::optional<std::string> id) {
  return id ? StyleChange::text(StyleKind::OpenBackgroundEditor, std::move(*id))
            : StyleChange::none(StyleKind::OpenBackgroundEditor);
}
StyleChange delete_custom_background(std::string id) {
  return StyleChange::text(StyleKind::DeleteCustomBackground, std::move(id));
}
StyleChange use_desktop_wallpaper() { return StyleChange::none(StyleKind::UseDesktopWallpaper); }
StyleChange use_builtin_wallpaper(std::string id) {
  return StyleChange::text(StyleKind::UseBuiltinWallpaper, std::move(id));
}
StyleChange select_custom_background(std::string id) {
  return StyleChange::text(StyleKind::SelectCustomBackground, std::move(id));
}

StyleChange slider(SliderKind kind, double value) {
  switch (kind) {
    case SliderKind::BackgroundBlur: return StyleChange::number(StyleKind::BackgroundBlur, value);
    case SliderKind::Noise: return StyleChange::number(StyleKind::Noise, value);
    case SliderKind::Padding: return StyleChange::number(StyleKind::Padding, value);
    case SliderKind::Inset: return StyleChange::number(StyleKind::Inset, value);
    case SliderKind::Corners: return StyleChange::number(StyleKind::Corners, value);
    case SliderKind::Shadow: return StyleChange::number(StyleKind::Shadow, value);
    case SliderKind::Spacing: return StyleChange::number(StyleKind::Spacing, value);
  }
  return StyleChange::number(StyleKind::Padding, value);
}

StyleChange clear_background() { return StyleChange::none(StyleKind::ClearBackground); }
StyleChange remove_layers() { return StyleChange::none(StyleKind::RemoveLayers); }
StyleChange aspect_ratio(std::string value) { return StyleChange::text(StyleKind::AspectRatio, std::move(value)); }
StyleChange balance(bool on) { return StyleChange::flag(StyleKind::Balance, on); }
StyleChange window_frame(std::string style) { return StyleChange::text(StyleKind::WindowFrame, std::move(style)); }

StyleChange close_background_editor() { return StyleChange::none(StyleKind::CloseBackgroundEditor); }
StyleChange background_type(std::string value) {
  return StyleChange::text(StyleKind::BackgroundType, std::move(value));
}
StyleChange add_gradient_color() { return StyleChange::none(StyleKind::AddGradientColor); }
StyleChange select_gradient_color(std::size_t index) {
  return StyleChange::index(StyleKind::SelectGradientColor, index);
}
StyleChange gradient_color_text(std::string text, std::size_t index) {
  return StyleChange::indexed_text(StyleKind::GradientColorText, std::move(text), index);
}
StyleChange remove_gradient_color(std::size_t index) {
  return StyleChange::index(StyleKind::RemoveGradientColor, index);
}
StyleChange pick_palette_color(std::string hex) { return StyleChange::text(StyleKind::PickPaletteColor, std::move(hex)); }
StyleChange gradient_angle(double value) { return StyleChange::number(StyleKind::GradientAngle, value); }
StyleChange pick_background_image() { return StyleChange::none(StyleKind::PickBackgroundImage); }
StyleChange save_background() { return StyleChange::none(StyleKind::SaveBackground); }

}  // namespace marvokel::wallpaper_sheet::messages
