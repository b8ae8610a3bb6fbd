#include "app/editor/export/CompositionGeometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/render/WindowFrame.h"

namespace marvokel::window {

bool names_frame_theme(std::string_view style) { return window_frame::theme_colors(style).has_value(); }

double frame_bar_height(std::string_view style, double scale) {
  return names_frame_theme(style) ? round_half_away(28 * scale) : 0;
}

namespace {

std::string_view trim_ascii(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// A whole text read as a float (an optional leading "+"); none otherwise.
std::optional<double> parse_float(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// max that ignores a NaN operand.
double max_number(double a, double b) { return std::fmax(a, b); }

}  // namespace

OuterGeometry compose_outer_size(const WallpaperSettings& settings, bool layered, double w, double h, double scale) {
  double margin = std::max(settings.padding, 0.0);
  double bar = 0;
  if (!layered) {
    margin += std::max(settings.inset, 0.0);
    bar = frame_bar_height(settings.window_frame.style, scale);
  }
  double ow = w + 2 * margin;
  double oh = h + bar + 2 * margin;
  const auto colon = settings.aspect_ratio.find(':');
  if (colon != std::string::npos) {
    const auto rw = parse_float(trim_ascii(std::string_view(settings.aspect_ratio).substr(0, colon)));
    const auto rh = parse_float(trim_ascii(std::string_view(settings.aspect_ratio).substr(colon + 1)));
    if (rw && rh && *rw > 0 && *rh > 0) {
      const double r = *rw / *rh;
      if (r > ow / std::max(oh, 1.0)) {
        ow = r * oh;
      } else {
        oh = ow / r;
      }
    }
  }
  return {ow, oh, (ow - w) / 2, (oh - (h + bar)) / 2, w, h + bar};
}

SizeF offset_by_inset(const std::optional<InsetRecord>& insets, bool keep, SizeF size) {
  if (keep || !insets) return size;
  return {size.width - (double(insets->left) + insets->right), size.height - (double(insets->top) + insets->bottom)};
}

double effective_scale(double w, double h, double s) {
  if (w <= 0 || h <= 0) return 1;
  const double wt = w / std::max(std::floor(w / s), 1.0);
  const double ht = h / std::max(std::floor(h / s), 1.0);
  return max_number(wt, ht);
}

canvas::ColorF scale_color_alpha(canvas::ColorF color, double factor) {
  const double a = std::clamp(double(color.a) * factor, 0.0, 1.0);
  color.a = std::isnan(a) ? 0.0f : float(a);
  return color;
}

std::optional<canvas::CanvasShadow> shadow_params(double shadow) {
  if (!(shadow > 0)) return std::nullopt;
  const double x = shadow / 100;
  const double alpha = std::clamp(std::min(0.2 + 0.3 * x, 1.0), 0.0, 1.0);
  return canvas::CanvasShadow{scale_color_alpha({0, 0, 0, 1}, alpha), float(50 * x), 0, float(15 * x)};
}

std::optional<canvas::CanvasShadow> shadow_params_scaled(double shadow, double scale) {
  auto params = shadow_params(shadow);
  if (params) {
    params->blur = float(params->blur * scale);
    params->offset_x = float(params->offset_x * scale);
    params->offset_y = float(params->offset_y * scale);
  }
  return params;
}

bool wallpaper_needs_backdrop(const WallpaperSettings& s, bool layered) {
  if (layered || s.balance) return false;
  if (s.shadow > 0) return true;
  return names_frame_theme(s.window_frame.style) || (s.inset > 0 && s.corners > 0);
}

bool wallpaper_frame_check(const WallpaperSettings& s, bool flag) {
  const bool theme = names_frame_theme(s.window_frame.style);
  if (flag) return !theme;
  if (s.balance) return theme && s.inset <= 0 && s.corners <= 0;
  if (s.inset > 0) return false;
  if (theme) return s.corners <= 0;
  return s.corners > 0 || s.shadow > 0;
}

bool uses_theme_frame_path(const WallpaperSettings& s, bool layered) {
  return names_frame_theme(s.window_frame.style) && (layered || s.balance) && (layered || s.inset > 0);
}

bool has_backdrop(const WallpaperSettings& s, bool skip_inset) {
  if (s.gradient || s.background_image || s.padding > 0) return true;
  if (s.inset <= 0 && !s.balance && (s.corners > 0 || s.shadow > 0)) return true;
  if (!skip_inset && (s.balance || s.inset > 0)) return true;
  if (skip_inset && s.inset > 0) return true;
  return names_frame_theme(s.window_frame.style);
}

bool has_backdrop_or(const WallpaperSettings& s, bool force) { return force || has_backdrop(s, force); }

bool needs_frame_layer(const WallpaperSettings& s, std::size_t layer_count) {
  if (layer_count > 0 || !has_backdrop(s, false)) return false;
  const bool theme = names_frame_theme(s.window_frame.style);
  if (s.balance) return !theme && (s.corners > 0 || s.shadow > 0);
  if (wallpaper_needs_backdrop(s, false)) return true;
  if (s.corners > 0 || s.shadow > 0) return false;
  return !theme;
}

std::optional<color_detection::EdgeInsets> content_insets_if(
    bool wanted, const std::optional<std::optional<color_detection::EdgeInsets>>& computed,
    const color_detection::ImageView& buffer) {
  if (!wanted) return std::nullopt;
  if (computed) return *computed;
  return color_detection::detect_edge_color(buffer);
}

void set_wallpaper_gradient(WallpaperSettings& settings, std::optional<config::GradientOption> gradient) {
  const bool set = gradient.has_value();
  settings.gradient = std::move(gradient);
  settings.background_image.reset();
  if (set && settings.padding == 0) settings.padding = 50;
}

void set_wallpaper_image(WallpaperSettings& settings, std::optional<std::string> source) {
  const bool set = source.has_value();
  settings.background_image = std::move(source);
  settings.gradient.reset();
  if (set && settings.padding == 0) settings.padding = 50;
}

void apply_wallpaper_preset(WallpaperSettings& settings, const config::WallpaperPreset& preset) {
  settings.gradient = preset.gradient;
  settings.background_image = preset.background_image;
  settings.background_blur = preset.background_blur.value_or(0);
  settings.noise = preset.noise.value_or(0);
  settings.padding = preset.padding;
  settings.corners = preset.corners;
  settings.shadow = preset.shadow;
  if (preset.spacing) settings.spacing = *preset.spacing;
  settings.window_frame.style = preset.window_frame ? preset.window_frame->style : default_window_frame();
}

WallpaperSettings scaled_wallpaper(const WallpaperSettings& settings, double k) {
  WallpaperSettings scaled = settings;
  scaled.padding = round_half_away(settings.padding * k);
  scaled.corners = round_half_away(settings.corners * k);
  scaled.inset = round_half_away(settings.inset * k);
  scaled.spacing = round_half_away(settings.spacing * k);
  scaled.background_blur = settings.background_blur * k;
  return scaled;
}

std::optional<std::string> non_empty_trimmed(std::string_view text) {
  const auto trimmed = trim_ascii(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string default_window_frame() { return "none"; }
std::string default_aspect_ratio() { return "auto"; }

std::string format_number_label(std::string_view style, double value) {
  const double rounded = round_half_away(max_number(value, 1));
  const std::uint32_t n = rounded >= 4294967295.0 ? 4294967295u : rounded <= 0 ? 0u : std::uint32_t(rounded);
  if (style == "roman") {
    static constexpr std::pair<std::uint32_t, const char*> numerals[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    std::string text;
    std::uint32_t rest = n;
    for (const auto& [amount, letters] : numerals) {
      while (rest >= amount) {
        text += letters;
        rest -= amount;
      }
    }
    return text;
  }
  if (style == "alpha-upper" || style == "alpha-lower") {
    const char first = style == "alpha-upper" ? 'A' : 'a';
    std::string text;
    for (std::uint64_t rest = n; rest > 0; rest = (rest - 1) / 26) text.insert(text.begin(), char(first + (rest - 1) % 26));
    return text;
  }
  return std::to_string(n);
}

std::string number_style_sample(std::string_view style) {
  if (style == "alpha-upper") return "A";
  if (style == "roman") return "I";
  if (style == "alpha-lower") return "a";
  return "1";
}

}  // namespace marvokel::window
