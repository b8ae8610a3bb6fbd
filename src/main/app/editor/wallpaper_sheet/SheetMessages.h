#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "app/editor/annotations/StyleChange.h"
#include "app/editor/wallpaper_sheet/SheetTables.h"

// The messages the background sheet and the background editor send: each
// control makes one StyleChange and hands it to the editor's option callback.
namespace marvokel::wallpaper_sheet {

using SendMessage = std::function<void(const editor::StyleChange&)>;

namespace messages {

editor::StyleChange close_sheet();  // "lastTool" with the select tool
editor::StyleChange open_preset_save();
editor::StyleChange cancel_preset_save();
editor::StyleChange save_preset(std::string name);
editor::StyleChange apply_preset(std::string id);
editor::StyleChange toggle_default_preset();
editor::StyleChange delete_preset();
editor::StyleChange open_background_editor(std::optional<std::string> id);
editor::StyleChange delete_custom_background(std::string id);
editor::StyleChange use_desktop_wallpaper();
editor::StyleChange use_builtin_wallpaper(std::string id);
editor::StyleChange select_custom_background(std::string id);
editor::StyleChange slider(SliderKind kind, double value);
editor::StyleChange clear_background();
editor::StyleChange remove_layers();
editor::StyleChange aspect_ratio(std::string value);
editor::StyleChange balance(bool on);
editor::StyleChange window_frame(std::string style);

editor::StyleChange close_background_editor();
editor::StyleChange background_type(std::string value);
editor::StyleChange add_gradient_color();
editor::StyleChange select_gradient_color(std::size_t index);
editor::StyleChange gradient_color_text(std::string text, std::size_t index);
editor::StyleChange remove_gradient_color(std::size_t index);
editor::StyleChange pick_palette_color(std::string hex);
editor::StyleChange gradient_angle(double value);
editor::StyleChange pick_background_image();
editor::StyleChange save_background();

}  // namespace messages
}  // namespace marvokel::wallpaper_sheet
