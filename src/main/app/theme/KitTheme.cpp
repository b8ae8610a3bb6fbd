#include "app/theme/KitTheme.h"

namespace marvokel::theme {
namespace {

template <typename T>
void take(std::optional<T>& into, const std::optional<T>& top) {
  if (top) into = top;
}

// `name` may list several classes, separated by spaces: each is laid over
// the ones before it ("overlay-trigger overlay-disabled").
template <typename Style, typename Map>
Style lookup(const Style& base, const Map& named, std::string_view name) {
  Style style = base;
  while (!name.empty()) {
    const std::size_t end = name.find(' ');
    if (const auto it = named.find(name.substr(0, end)); it != named.end()) style = style.over(it->second);
    name = end == std::string_view::npos ? std::string_view() : name.substr(end + 1);
  }
  return style;
}

ColorFamily family(std::string_view solid, std::string_view foreground, std::string_view soft) {
  return {color::hex_to_toolkit(solid), color::hex_to_toolkit(foreground), color::hex_to_toolkit(soft)};
}

// Everything a palette does not overwrite; families and looks are refilled
// by the theme installation.
KitTheme built_in(bool dark) {
  KitTheme theme;
  theme.name = dark ? "dark" : "light";
  theme.dark = dark;
  const color::Hsla ink = color::hex_to_toolkit(dark ? "#fafafa" : "#18181b");
  const color::Hsla paper = color::hex_to_toolkit(dark ? "#09090b" : "#ffffff");
  const color::Hsla muted = color::hex_to_toolkit(dark ? "#a1a1aa" : "#71717a");
  const color::Hsla line = color::hex_to_toolkit(dark ? "#27272a" : "#e4e4e7");
  const color::Hsla raised = color::hex_to_toolkit(dark ? "#18181b" : "#f4f4f5");
  theme.colors = {paper, ink, muted, raised, ink, raised, raised, line, raised, ink, muted};
  theme.neutral = dark ? family("#27272a", "#fafafa", "#3f3f46") : family("#f4f4f5", "#18181b", "#e4e4e7");
  theme.accent = dark ? family("#6366f1", "#ffffff", "#4f46e5") : family("#4f46e5", "#ffffff", "#6366f1");
  theme.danger = dark ? family("#ef4444", "#fafafa", "#b91c1c") : family("#dc2626", "#ffffff", "#fca5a5");
  theme.success = dark ? family("#22c55e", "#052e16", "#166534") : family("#16a34a", "#ffffff", "#bbf7d0");
  theme.warning = dark ? family("#f59e0b", "#1c1917", "#92400e") : family("#d97706", "#ffffff", "#fde68a");
  theme.menu_background = paper;
  theme.menu_separator = line;
  theme.control_border = line;
  theme.control_hover = raised;
  theme.focus_ring = theme.accent.solid;
  theme.heading_text = ink;
  theme.icon = ink;
  theme.pressed_overlay = color::quantize_to_hsla(color::with_alpha_percent(ink.to_rgba(), 15));
  const Shadow shadow{color::quantize_to_hsla({0, 0, 0, 0.1f}), 0, 4, 12, 0};
  theme.shadows = {shadow, shadow};
  theme.looks[ButtonLook::plain] = {std::nullopt, std::nullopt, ink};
  theme.looks[ButtonLook::accent] = {theme.accent.solid, std::nullopt, theme.accent.foreground};
  theme.looks[ButtonLook::outlined] = {std::nullopt, line, ink};
  theme.looks[ButtonLook::danger] = {theme.danger.solid, std::nullopt, theme.danger.foreground};
  return theme;
}

}  // namespace

TooltipStyle TooltipStyle::over(const TooltipStyle& top) const {
  TooltipStyle s = *this;
  take(s.show_delay_ms, top.show_delay_ms);
  take(s.hide_delay_ms, top.hide_delay_ms);
  take(s.edge_margin, top.edge_margin);
  take(s.anchor_gap, top.anchor_gap);
  return s;
}

SelectStyle SelectStyle::over(const SelectStyle& top) const {
  SelectStyle s = *this;
  take(s.field_height, top.field_height);
  take(s.field_left_padding, top.field_left_padding);
  take(s.field_vertical_padding, top.field_vertical_padding);
  take(s.field_text_size, top.field_text_size);
  take(s.option_height, top.option_height);
  take(s.option_horizontal_padding, top.option_horizontal_padding);
  take(s.option_vertical_padding, top.option_vertical_padding);
  take(s.option_text_size, top.option_text_size);
  take(s.list_padding, top.list_padding);
  take(s.option_gap, top.option_gap);
  take(s.list_min_width, top.list_min_width);
  take(s.list_corner_radius, top.list_corner_radius);
  return s;
}

MenuStyle MenuStyle::over(const MenuStyle& top) const {
  MenuStyle s = *this;
  take(s.min_width, top.min_width);
  take(s.max_height, top.max_height);
  take(s.panel_padding, top.panel_padding);
  take(s.entry_gap, top.entry_gap);
  take(s.entry_min_height, top.entry_min_height);
  take(s.entry_horizontal_padding, top.entry_horizontal_padding);
  take(s.entry_vertical_padding, top.entry_vertical_padding);
  take(s.entry_text_size, top.entry_text_size);
  take(s.entry_inner_gap, top.entry_inner_gap);
  take(s.separator_inset, top.separator_inset);
  take(s.highlight_background, top.highlight_background);
  take(s.highlight_text, top.highlight_text);
  return s;
}

ButtonStyle ButtonStyle::over(const ButtonStyle& top) const {
  ButtonStyle s = *this;
  take(s.width, top.width);
  take(s.height, top.height);
  take(s.horizontal_padding, top.horizontal_padding);
  take(s.vertical_padding, top.vertical_padding);
  take(s.gap, top.gap);
  take(s.text_size, top.text_size);
  take(s.line_height, top.line_height);
  take(s.opacity, top.opacity);
  take(s.corner_radius, top.corner_radius);
  take(s.size_class, top.size_class);
  take(s.look, top.look);
  take(s.background, top.background);
  take(s.text, top.text);
  take(s.hover_background, top.hover_background);
  take(s.hover_text, top.hover_text);
  take(s.pressed_background, top.pressed_background);
  take(s.pressed_text, top.pressed_text);
  return s;
}

InputStyle InputStyle::over(const InputStyle& top) const {
  InputStyle s = *this;
  take(s.height, top.height);
  take(s.horizontal_padding, top.horizontal_padding);
  take(s.text_size, top.text_size);
  take(s.line_height, top.line_height);
  return s;
}

KitTheme KitTheme::built_in_light() { return built_in(false); }
KitTheme KitTheme::built_in_dark() { return built_in(true); }

TooltipStyle StyleRegistry::tooltip(std::string_view name) const { return lookup(tooltip_base_, tooltips_, name); }
SelectStyle StyleRegistry::select(std::string_view name) const { return lookup(select_base_, selects_, name); }
MenuStyle StyleRegistry::menu(std::string_view name) const { return lookup(menu_base_, menus_, name); }
ButtonStyle StyleRegistry::button(std::string_view name) const { return lookup(ButtonStyle{}, buttons_, name); }
InputStyle StyleRegistry::input(std::string_view name) const { return lookup(InputStyle{}, inputs_, name); }

std::optional<color::Hsla> effective_pressed_text(const ButtonStyle& style) {
  if (style.pressed_text) return style.pressed_text;
  if (style.hover_text) return style.hover_text;
  return style.text;
}

}  // namespace marvokel::theme
