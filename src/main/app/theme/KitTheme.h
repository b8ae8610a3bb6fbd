#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/theme/color/Color.h"

namespace marvokel::theme {

// The theme of the app's own view kit (buttons, selects, inputs, menus,
// tooltips). Lengths are pixels, delays milliseconds. Named styles carry
// only the settings they make; everything unset falls back to the kind's
// base style and then to the kit defaults below.

struct ColorFamily {
  color::Hsla solid, foreground, soft;
};

struct Shadow {
  color::Hsla color;
  float offset_x = 0, offset_y = 0, blur = 0, spread = 0;
};

struct TooltipStyle {
  std::optional<int> show_delay_ms{}, hide_delay_ms{};
  // Placement: distance kept from the screen edges, and gap to the anchor.
  std::optional<float> edge_margin{}, anchor_gap{};
  TooltipStyle over(const TooltipStyle& top) const;
};

struct SelectStyle {
  std::optional<float> field_height{}, field_left_padding{}, field_vertical_padding{}, field_text_size{};
  std::optional<float> option_height{}, option_horizontal_padding{}, option_vertical_padding{}, option_text_size{};
  std::optional<float> list_padding{}, option_gap{}, list_min_width{}, list_corner_radius{};
  SelectStyle over(const SelectStyle& top) const;
};

struct MenuStyle {
  std::optional<float> min_width{}, max_height{}, panel_padding{}, entry_gap{};
  std::optional<float> entry_min_height{}, entry_horizontal_padding{}, entry_vertical_padding{}, entry_text_size{};
  std::optional<float> entry_inner_gap{}, separator_inset{};
  std::optional<color::Hsla> highlight_background{}, highlight_text{};
  MenuStyle over(const MenuStyle& top) const;
};

enum class ButtonLook { plain, accent, outlined, danger };

struct ButtonStyle {
  std::optional<float> width{}, height{}, horizontal_padding{}, vertical_padding{}, gap{}, text_size{}, line_height{}, opacity{};
  std::optional<float> corner_radius{};
  std::optional<int> size_class{};  // 0, 1 or 2
  std::optional<ButtonLook> look{};
  std::optional<color::Hsla> background{}, text{}, hover_background{}, hover_text{}, pressed_background{}, pressed_text{};
  ButtonStyle over(const ButtonStyle& top) const;
};

struct InputStyle {
  std::optional<float> height{}, horizontal_padding{}, text_size{}, line_height{};
  InputStyle over(const InputStyle& top) const;
};

// Kit constants that no theme changes.
struct KitDefaults {
  static constexpr float kRadius = 8;
  static constexpr float kHairline = 1;
  static constexpr int kTooltipHideDelayMs = 500;
  static constexpr float kTooltipEdgeMargin = 8;
  static constexpr float kTooltipAnchorGap = 3;
  static constexpr float kTooltipAnchorGapAlternative = 7;
  static constexpr std::array<float, 3> kButtonHeights{32, 36, 40};
  static constexpr float kSelectFieldHeight = 36, kSelectFieldLeftPadding = 12, kSelectFieldRightPadding = 28;
  static constexpr float kSelectFieldTextSize = 14, kSelectOptionHorizontalPadding = 10;
  static constexpr float kSelectOptionVerticalPadding = 6, kSelectListPadding = 6, kSelectOptionGap = 0;
  static constexpr float kInputHeight = 36, kInputTextSize = 14, kInputLineHeight = 20;
  static constexpr float kMenuEntryLineHeight = 20, kMenuSeparatorMargin = 4;
};

// Colours of a button look: fill (none for outlined), border (outlined only), text.
struct ButtonLookColors {
  std::optional<color::Hsla> background{}, border{};
  color::Hsla text;
};

struct KitTheme {
  std::string name;
  bool dark = false;
  // Kit colours 1 to 11, at index 0 to 10.
  std::array<color::Hsla, 11> colors{};
  ColorFamily neutral, accent, danger, success, warning;
  // Further surfaces.
  color::Hsla menu_background, menu_separator, control_border, control_hover, focus_ring, heading_text, icon,
      pressed_overlay;
  int tooltip_show_delay_ms = 0;
  int tooltip_hide_delay_ms = KitDefaults::kTooltipHideDelayMs;
  std::array<Shadow, 2> shadows{};
  std::map<ButtonLook, ButtonLookColors> looks;

  // The kit colour with this 1-based number.
  const color::Hsla& kit_color(int number) const { return colors.at(static_cast<std::size_t>(number - 1)); }

  // The kit's own starting points, before a palette fills them.
  static KitTheme built_in_light();
  static KitTheme built_in_dark();
};

// Named styles by component kind; a second registration of a name replaces
// the first. Lookups apply the named style over the kind's base style.
class StyleRegistry {
 public:
  void set_tooltip_base(TooltipStyle style) { tooltip_base_ = std::move(style); }
  void set_select_base(SelectStyle style) { select_base_ = std::move(style); }
  void set_menu_base(MenuStyle style) { menu_base_ = std::move(style); }
  void add(std::string name, TooltipStyle style) { tooltips_[std::move(name)] = std::move(style); }
  void add(std::string name, SelectStyle style) { selects_[std::move(name)] = std::move(style); }
  void add(std::string name, MenuStyle style) { menus_[std::move(name)] = std::move(style); }
  void add(std::string name, ButtonStyle style) { buttons_[std::move(name)] = std::move(style); }
  void add(std::string name, InputStyle style) { inputs_[std::move(name)] = std::move(style); }

  // The named style over the base; an unknown or empty name gives the base.
  TooltipStyle tooltip(std::string_view name) const;
  SelectStyle select(std::string_view name) const;
  MenuStyle menu(std::string_view name) const;
  ButtonStyle button(std::string_view name) const;
  InputStyle input(std::string_view name) const;

  bool has_tooltip(std::string_view name) const { return tooltips_.contains(name); }
  bool has_select(std::string_view name) const { return selects_.contains(name); }
  bool has_menu(std::string_view name) const { return menus_.contains(name); }
  bool has_button(std::string_view name) const { return buttons_.contains(name); }
  bool has_input(std::string_view name) const { return inputs_.contains(name); }

 private:
  TooltipStyle tooltip_base_;
  SelectStyle select_base_;
  MenuStyle menu_base_;
  std::map<std::string, TooltipStyle, std::less<>> tooltips_;
  std::map<std::string, SelectStyle, std::less<>> selects_;
  std::map<std::string, MenuStyle, std::less<>> menus_;
  std::map<std::string, ButtonStyle, std::less<>> buttons_;
  std::map<std::string, InputStyle, std::less<>> inputs_;
};

// The pressed text falls back to the hover text, and that to the text.
std::optional<color::Hsla> effective_pressed_text(const ButtonStyle& style);

}  // namespace marvokel::theme
