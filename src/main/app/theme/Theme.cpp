#include "app/theme/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <stdexcept>

#include "app/theme/Appearance.h"
#include "app/theme/AppearanceEvent.h"
#include "app/theme/Presets.h"

namespace marvokel::theme {
namespace {

constexpr int kTooltipShowDelayMs = 150;
constexpr float kNativeTooltipAnchorGap = 8;

color::Hsla at_alpha(const color::Hsla& c, float percent) {
  return color::quantize_to_hsla(color::with_alpha_percent(c.to_rgba(), percent));
}

color::Hsla mixed(const color::Hsla& a, const color::Hsla& b, float percent) {
  return color::quantize_to_hsla(color::mix_percent(a.to_rgba(), b.to_rgba(), percent));
}

const PresetColors& colors_for(const ThemePreset& preset, std::uint8_t appearance) {
  return appearance == kLight ? preset.light : preset.dark;
}

}  // namespace

void ThemeContext::init_provider() {
  if (!provider_) provider_ = std::make_unique<ThemeProvider>();
}

KitTheme build_kit_theme(const Palette& p, std::uint8_t appearance) {
  const bool dark = appearance == kDark;
  KitTheme kit = dark ? KitTheme::built_in_dark() : KitTheme::built_in_light();
  kit.name = "marvokel";
  kit.dark = dark;
  kit.colors = {p[0], p[1], p[6], p[2], p[1], p[3], p[4], p[18], p[12], p[13], p[14]};
  kit.neutral = {p[8], p[37], mixed(p[8], p[37], 96)};
  kit.accent = {p[9], p[10], p[11]};
  kit.danger.solid = p[38];
  kit.danger.foreground = p[40];
  kit.menu_background = p[5];
  kit.menu_separator = p[19];
  kit.control_border = p[15];
  kit.control_hover = p[17];
  kit.focus_ring = p[9];
  kit.heading_text = p[1];
  kit.icon = p[1];
  kit.pressed_overlay = at_alpha(p[1], 15);
  kit.tooltip_show_delay_ms = kTooltipShowDelayMs;
  kit.tooltip_hide_delay_ms = KitDefaults::kTooltipHideDelayMs;
  const color::Hsla black{0, 0, 0, 1};
  kit.shadows = {Shadow{at_alpha(black, 8), 0, 20, 60, 0}, Shadow{at_alpha(black, 20), 0, 20, 60, 0}};
  kit.looks[ButtonLook::plain] = {std::nullopt, std::nullopt, p[1]};
  kit.looks[ButtonLook::accent] = {p[9], std::nullopt, p[10]};
  kit.looks[ButtonLook::outlined] = {std::nullopt, p[18], p[37]};
  kit.looks[ButtonLook::danger] = {p[38], std::nullopt, p[40]};
  return kit;
}

StyleRegistry build_styles(const Palette& p, const KitTheme& kit) {
  StyleRegistry styles;

  styles.set_tooltip_base({.show_delay_ms = kit.tooltip_show_delay_ms, .hide_delay_ms = kit.tooltip_hide_delay_ms});
  styles.add("native", TooltipStyle{.hide_delay_ms = 0, .anchor_gap = kNativeTooltipAnchorGap});
  styles.add("appkit-hover", TooltipStyle{.show_delay_ms = 0, .hide_delay_ms = 0});

  styles.set_select_base({.field_vertical_padding = 8});
  styles.add("compact", SelectStyle{.field_height = 28, .field_left_padding = 8, .field_vertical_padding = 4,
                                    .field_text_size = 12, .option_height = 28, .option_horizontal_padding = 8,
                                    .option_vertical_padding = 2, .option_text_size = 12, .list_padding = 4});
  styles.add("tool-popover", SelectStyle{.field_height = 24, .field_left_padding = 8, .field_vertical_padding = 0,
                                         .field_text_size = 12, .option_height = 24, .option_horizontal_padding = 8,
                                         .option_vertical_padding = 0, .option_text_size = 12, .list_padding = 6,
                                         .option_gap = 0});
  styles.add("toolbar", SelectStyle{.field_height = 28, .field_left_padding = 8, .field_vertical_padding = 0,
                                    .list_padding = 6, .option_gap = 4, .list_min_width = 64,
                                    .list_corner_radius = 6});

  styles.set_menu_base({.min_width = 128, .max_height = 420, .panel_padding = 6, .entry_gap = 0,
                        .entry_min_height = 36, .entry_horizontal_padding = 10, .entry_vertical_padding = 6,
                        .entry_text_size = 14, .entry_inner_gap = 12, .highlight_background = kit.neutral.solid});
  styles.add("compact", MenuStyle{.panel_padding = 4, .entry_min_height = 24, .entry_horizontal_padding = 8,
                                  .entry_vertical_padding = 2, .entry_text_size = 12, .entry_inner_gap = 8,
                                  .separator_inset = 15});
  styles.add("accent", MenuStyle{.highlight_background = kit.accent.solid, .highlight_text = kit.accent.foreground});
  styles.add("neutral", MenuStyle{.highlight_background = kit.neutral.soft});

  const color::Hsla text85 = at_alpha(p[1], 85), text15 = at_alpha(p[1], 15), text25 = at_alpha(p[1], 25);
  styles.add("compact", ButtonStyle{.height = 28, .horizontal_padding = 10, .text_size = 12, .line_height = 16,
                                    .size_class = 0});
  styles.add("muted-action", ButtonStyle{.text = kit.kit_color(3), .hover_text = kit.kit_color(2)});
  styles.add("overlay-trigger",
             ButtonStyle{.width = 48, .height = 32, .horizontal_padding = 6, .gap = 4, .corner_radius = 6,
                         .size_class = 1, .text = text85, .hover_background = text15, .hover_text = kit.kit_color(2),
                         .pressed_background = text25});
  styles.add("overlay-disabled", ButtonStyle{.opacity = 0.35f});
  styles.add("overlay-trigger-tinted", ButtonStyle{.text = kit.accent.solid, .hover_text = kit.accent.solid});
  styles.add("video-aspect",
             ButtonStyle{.height = 28, .horizontal_padding = 8, .text_size = 12, .line_height = 16,
                         .corner_radius = 1.5f, .size_class = 0, .background = p[31], .text = kit.kit_color(3),
                         .hover_background = kit.accent.solid, .hover_text = kit.accent.foreground,
                         .pressed_background = kit.accent.solid, .pressed_text = kit.accent.foreground});
  styles.add("video-aspect-selected", ButtonStyle{.background = kit.accent.solid, .text = kit.accent.foreground});
  styles.add("muted", ButtonStyle{.text = kit.kit_color(3)});
  // The settings page being shown: a filled row in the full text colour.
  styles.add("settings-nav-selected",
             ButtonStyle{.background = p[Palette::kField], .text = kit.kit_color(2),
                         .hover_background = p[Palette::kField], .hover_text = kit.kit_color(2)});
  styles.add("settings-secondary",
             ButtonStyle{.text = kit.kit_color(2), .hover_text = kit.kit_color(2), .pressed_text = kit.kit_color(2)});
  styles.add("danger", ButtonStyle{.look = ButtonLook::outlined});
  styles.add("danger-text", ButtonStyle{.text = p[35]});
  styles.add("overlay", ButtonStyle{.corner_radius = 6, .text = text85, .hover_background = text15,
                                    .hover_text = kit.kit_color(2)});
  styles.add("preview", ButtonStyle{.corner_radius = 12});
  styles.add("preview-pill", ButtonStyle{.corner_radius = 12});

  styles.add("search", InputStyle{.height = 32, .horizontal_padding = 10, .text_size = 14});
  styles.add("compact", InputStyle{.height = 28, .text_size = 12});
  return styles;
}

void install(ThemeContext& context, std::uint8_t appearance, std::string_view theme_id) {
  if (!context.provider_) throw std::logic_error("theme installed before the view kit's theme provider exists");
  const ThemePreset& preset = find_preset(theme_id);
  Palette palette = build_palette(colors_for(preset, appearance), appearance);
  KitTheme kit = build_kit_theme(palette, appearance);
  StyleRegistry styles = build_styles(palette, kit);
  context.palette_ = std::move(palette);
  context.appearance_ = appearance;
  context.provider_->set(std::move(kit), std::move(styles));
}

int appearance_changed_event() {
  static const int type = QEvent::registerEventType();
  return type;
}

void reinstall(ThemeContext& context, std::uint8_t appearance, std::string_view theme_id) {
  install(context, appearance, theme_id);
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
    for (QWidget* window : QApplication::topLevelWidgets()) {
      QCoreApplication::postEvent(window, new QEvent(static_cast<QEvent::Type>(appearance_changed_event())));
    }
  }
}

Palette current_palette(const ThemeContext& context) {
  if (context.palette_) return *context.palette_;
  return build_palette(find_preset("default").dark, kDark);
}

std::optional<std::uint8_t> current_mode(const ThemeContext& context) { return context.appearance_; }

}  // namespace marvokel::theme
