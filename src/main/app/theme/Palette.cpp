#include "app/theme/Palette.h"

#include <QColor>

#include <algorithm>
#include <string>

#include "app/theme/Appearance.h"

namespace marvokel::theme {
namespace {

using color::mix;
using color::mix_percent;
using color::parse_css_color;
using color::Rgba;

constexpr std::string_view kNearWhite = "oklch(0.9911 0 0)";
constexpr std::string_view kErrorRed = "oklch(0.65 0.24 26.65)";

// ASCII only: the C library's tolower follows the process locale.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return out;
}

}  // namespace

QColor Palette::qcolor(std::size_t slot) const { return (*this)[slot].to_qcolor(); }

Palette build_palette(const PresetColors& colors, std::uint8_t appearance) {
  const bool dark = appearance == kDark;
  const Rgba background = parse_css_color(colors.background);
  const Rgba surface = parse_css_color(colors.surface);
  const Rgba text = parse_css_color(colors.text);
  const Rgba accent = parse_css_color(colors.accent);
  const Rgba on_accent = parse_css_color(colors.on_accent);
  const Rgba border = parse_css_color(colors.border);
  const Rgba panel = parse_css_color(colors.panel);
  const Rgba field = colors.field ? parse_css_color(*colors.field) : mix_percent(background, surface, 84);

  const Rgba near_white = parse_css_color(kNearWhite);
  const Rgba danger = parse_css_color(dark ? "oklch(0.6532 0.2328 25.74)" : "oklch(0.594 0.1967 24.63)");
  const Rgba neutral_text = dark ? near_white : parse_css_color("oklch(0.2103 0.0059 285.89)");
  const Rgba neutral = dark ? mix_percent(surface, text, 91) : mix_percent(surface, text, 86);
  const Rgba rule = dark ? mix_percent(border, text, 90) : mix_percent(border, surface, 72);
  const Rgba hover_border = dark ? mix_percent(border, text, 84) : mix_percent(border, surface, 72);
  const Rgba subtle = dark ? neutral : mix_percent(surface, background, 97);
  const Rgba contrast = parse_css_color(lower_ascii(colors.on_accent) == "#ffffff" ? "#000000" : "#ffffff");

  const Rgba muted_text = mix_percent(text, background, 76);
  const Rgba raised = mix_percent(surface, background, 88);
  const std::array<Rgba, Palette::kSlotCount> slots{
      background,                                                              // 0
      text,                                                                    // 1
      surface,                                                                 // 2
      raised,                                                                  // 3
      mix_percent(surface, background, 74),                                    // 4
      mix_percent(surface, background, 94),                                    // 5
      muted_text,                                                              // 6
      mix_percent(text, background, 24),                                       // 7
      neutral,                                                                 // 8
      accent,                                                                  // 9
      on_accent,                                                               // 10
      mix_percent(accent, contrast, 90),                                       // 11
      subtle,                                                                  // 12
      text,                                                                    // 13
      mix_percent(text, background, dark ? 82 : 73),                           // 14
      hover_border,                                                            // 15
      mix(subtle, text, 90, 2),                                                // 16
      mix_percent(surface, background, 82),                                    // 17
      rule,                                                                    // 18
      color::with_alpha_percent(rule, 85),                                     // 19
      panel,                                                                   // 20
      field,                                                                   // 21
      color::with_alpha_percent(text, 6),                                      // 22
      color::with_alpha_percent(text, 11),                                     // 23
      color::with_alpha_percent(text, 9),                                      // 24
      surface,                                                                 // 25
      surface,                                                                 // 26
      text,                                                                    // 27
      accent,                                                                  // 28
      on_accent,                                                               // 29
      neutral,                                                                 // 30
      raised,                                                                  // 31
      muted_text,                                                              // 32
      hover_border,                                                            // 33
      color::with_alpha_percent(accent, 52),                                   // 34
      parse_css_color(kErrorRed),                                              // 35
      mix_percent(neutral, neutral_text, 96),                                  // 36
      neutral_text,                                                            // 37
      danger,                                                                  // 38
      mix_percent(danger, near_white, 90),                                     // 39
      near_white,                                                              // 40
  };

  Palette palette;
  std::ranges::transform(slots, palette.slots.begin(), color::quantize_to_hsla);
  return palette;
}

}  // namespace marvokel::theme
