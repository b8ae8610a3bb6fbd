#include "app/editor/actions/OptionChanges.h"

#include "app/editor/actions/BackgroundFormChanges.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "app/editor/annotations/AnnotationEdits.h"
#include "app/editor/toolbar/ToolTable.h"
#include "app/editor/wallpaper_sheet/SheetModel.h"
#include "app/editor/wallpaper_svg/BuiltinWallpapers.h"
#include "app/video/project/WallpaperSettings.h"
#include "common/text/Utf8.h"

namespace marvokel::actions {
namespace {

using editor::AnnotationList;
using editor::EditorState;
using editor::EditorTool;
using editor::StyleChange;
using editor::StyleKind;

struct NamedGradient {
  std::string_view id;
  std::string_view from;
  std::string_view to;
};
constexpr std::array<NamedGradient, 8> kGradients{{
    {"sunset", "#f97316", "#db2777"},
    {"ocean", "#0ea5e9", "#2563eb"},
    {"forest", "#22c55e", "#0f766e"},
    {"grape", "#a855f7", "#4f46e5"},
    {"ember", "#f43f5e", "#f59e0b"},
    {"slate", "#64748b", "#1e293b"},
    {"mint", "#34d399", "#06b6d4"},
    {"dusk", "#6366f1", "#0f172a"},
}};
constexpr double kGradientAngle = 135;

// The kinds that also restyle the text being typed.
bool restyles_typed_text(StyleKind kind) {
  return kind == StyleKind::Color || kind == StyleKind::TextBackground || kind == StyleKind::TextFontSize ||
         kind == StyleKind::TextFontFamily;
}

std::string text_of(const StyleChange& change) { return change.text_value() ? *change.text_value() : std::string(); }
double number_of(const StyleChange& change) { return change.number_value().value_or(0); }
bool flag_of(const StyleChange& change) { return change.flag_value().value_or(false); }

// Stores a style kind's value as the current one; false for other kinds. A
// payload of the wrong type changes nothing.
bool store_style(editor::StyleDefaults& style, const StyleChange& change) {
  const bool text = change.text_value() != nullptr;
  const bool number = change.number_value().has_value();
  const bool flag = change.flag_value().has_value();
  switch (change.kind) {
    case StyleKind::Color: if (text) style.color = text_of(change); break;
    case StyleKind::StrokeWidth: if (number) style.stroke_width = number_of(change); break;
    case StyleKind::ArrowStyle: if (text) style.arrow_style = text_of(change); break;
    case StyleKind::HighlightOpacity: if (number) style.highlight_opacity = number_of(change); break;
    case StyleKind::HighlightColor: if (text) style.highlight_color = text_of(change); break;
    case StyleKind::NumberStyle: if (text) style.number_style = text_of(change); break;
    case StyleKind::NumberSize: if (text) style.number_size = text_of(change); break;
    case StyleKind::NumberStartValue: if (number) style.number_start_value = number_of(change); break;
    case StyleKind::TextBackground: if (flag) style.text_background = flag_of(change); break;
    case StyleKind::TextFontSize: if (number) style.text_font_size = number_of(change); break;
    case StyleKind::TextFontFamily: if (text) style.text_font_family = text_of(change); break;
    case StyleKind::RedactStyle: if (text) style.redact_style = text_of(change); break;
    case StyleKind::RedactIntensity: if (number) style.redact_intensity = number_of(change); break;
    case StyleKind::ShapeFillMode: if (text) style.shape_fill_mode = text_of(change); break;
    default: return false;
  }
  return true;
}

// Wallpaper setters: a gradient clears the background image and the other
// way round; setting one while the padding is 0 makes room for it.
void set_gradient(project::WallpaperSettings& wallpaper, std::optional<config::GradientOption> gradient) {
  if (gradient && wallpaper.padding == 0) wallpaper.padding = kPaddingWithBackdrop;
  if (gradient) wallpaper.background_image.reset();
  wallpaper.gradient = std::move(gradient);
}

void set_background_image(project::WallpaperSettings& wallpaper, std::optional<std::string> url) {
  if (url && wallpaper.padding == 0) wallpaper.padding = kPaddingWithBackdrop;
  if (url) wallpaper.gradient.reset();
  wallpaper.background_image = std::move(url);
}

bool store_wallpaper_value(project::WallpaperSettings& wallpaper, const StyleChange& change) {
  switch (change.kind) {
    case StyleKind::BackgroundBlur: wallpaper.background_blur = number_of(change); break;
    case StyleKind::Noise: wallpaper.noise = number_of(change); break;
    case StyleKind::Padding: wallpaper.padding = number_of(change); break;
    case StyleKind::Inset: wallpaper.inset = number_of(change); break;
    case StyleKind::Corners: wallpaper.corners = number_of(change); break;
    case StyleKind::Shadow: wallpaper.shadow = number_of(change); break;
    case StyleKind::Spacing: wallpaper.spacing = number_of(change); break;
    case StyleKind::Balance: wallpaper.balance = flag_of(change); break;
    case StyleKind::AspectRatio: wallpaper.aspect_ratio = text_of(change); break;
    case StyleKind::WindowFrame: wallpaper.window_frame.style = text_of(change); break;
    default: return false;
  }
  return true;
}

void write_preferences(const editor::StyleDefaults& style, config::EditorPreferences& out) {
  out.color = style.color;
  out.stroke_width = style.stroke_width;
  out.arrow_style = style.arrow_style;
  out.highlight_color = style.highlight_color;
  out.highlight_opacity = style.highlight_opacity;
  out.number_style = style.number_style;
  out.number_size = style.number_size;
  out.number_start_value = style.number_start_value;
  out.text_background = style.text_background;
  out.text_font_size = style.text_font_size;
  out.text_font_family = style.text_font_family;
  out.redact_style = style.redact_style;
  out.redact_intensity = style.redact_intensity;
  out.shape_fill_mode = style.shape_fill_mode;
}

// The wallpaper kinds and the sheet's commands on presets and backgrounds.
void apply_wallpaper_kind(EditorState& s, const SettingsAccess& settings,
                          const StyleChange& change) {
  const StyleKind kind = change.kind;
  auto& wallpaper = s.wallpaper;
  if (store_wallpaper_value(wallpaper, change)) return;
  if (kind == StyleKind::UseBuiltinWallpaper) {
    const std::string id = text_of(change);
    if (auto named = gradient_preset(id)) {
      set_gradient(wallpaper, std::move(named));
    } else if (wallpaper_svg::find_builtin(id)) {
      set_gradient(wallpaper, config::GradientOption{id, {}, 0});
    } else {
      set_gradient(wallpaper, std::nullopt);
    }
  } else if (kind == StyleKind::ClearBackground) {
    wallpaper.background_image.reset();
    wallpaper.gradient.reset();
  } else if (kind == StyleKind::SelectCustomBackground) {
    const std::string id = text_of(change);
    for (const auto& background : settings.read().wallpaper.custom_backgrounds) {
      if (background.id != id) continue;
      if (const auto* image = std::get_if<config::ImageBackgroundData>(&background.data)) {
        set_background_image(wallpaper, image->image_url);
      } else {
        set_gradient(wallpaper, std::get<config::GradientOption>(background.data));
      }
      break;
    }
  } else if (kind == StyleKind::DeleteCustomBackground) {
    const std::string id = text_of(change);
    // The same test that highlights the entry's tile in the sheet.
    const config::SettingsConfig stored = settings.read();
    const auto& backgrounds = stored.wallpaper.custom_backgrounds;
    const bool current = std::any_of(backgrounds.begin(), backgrounds.end(), [&](const auto& background) {
      return background.id == id && wallpaper_sheet::is_current_custom(background, wallpaper);
    });
    settings.write([&](config::SettingsConfig& config) {
      std::erase_if(config.wallpaper.custom_backgrounds, [&](const auto& b) { return b.id == id; });
    });
    if (current) {
      wallpaper.background_image.reset();
      wallpaper.gradient.reset();
    }
  } else if (kind == StyleKind::ApplyPreset) {
    const std::string id = text_of(change);
    for (const auto& preset : settings.read().wallpaper.presets) {
      if (preset.id != id) continue;
      // Applied as stored, padding included: not through the setters.
      wallpaper.gradient = preset.gradient;
      wallpaper.background_image = preset.background_image;
      wallpaper.background_blur = preset.background_blur.value_or(0);
      wallpaper.noise = preset.noise.value_or(0);
      wallpaper.padding = preset.padding;
      wallpaper.corners = preset.corners;
      wallpaper.shadow = preset.shadow;
      if (preset.spacing) wallpaper.spacing = *preset.spacing;
      wallpaper.window_frame.style = preset.window_frame ? preset.window_frame->style : "none";
      s.current_preset_id = id;
      break;
    }
  } else if (kind == StyleKind::OpenPresetSave) {
    s.preset_form_open = true;
    s.preset_name = std::string();
  } else if (kind == StyleKind::CancelPresetSave) {
    s.preset_form_open = false;
    s.preset_name.reset();
  } else if (kind == StyleKind::SavePreset) {
    // The name comes with the message, typed into the form's field.
    if (!s.preset_form_open) return;
    if (const auto* typed = change.text_value()) s.preset_name = *typed;
    if (!s.preset_name) return;
    const std::string name(text::trim_unicode_whitespace(*s.preset_name));
    if (name.empty()) return;
    config::WallpaperPreset preset;
    preset.id = fmt::format("preset-{}", epoch_ms());
    preset.name = name;
    preset.gradient = wallpaper.gradient;
    preset.background_image = wallpaper.background_image;
    preset.background_blur = wallpaper.background_blur;
    preset.noise = wallpaper.noise;
    preset.padding = wallpaper.padding;
    preset.corners = wallpaper.corners;
    preset.shadow = wallpaper.shadow;
    preset.spacing = wallpaper.spacing;
    preset.window_frame = config::WindowFrameSettings{wallpaper.window_frame.style};
    settings.write([&](config::SettingsConfig& config) { config.wallpaper.presets.push_back(preset); });
    s.current_preset_id = preset.id;
    s.preset_form_open = false;
    s.preset_name.reset();
  } else if (kind == StyleKind::DeletePreset) {
    if (s.current_preset_id.empty()) return;
    const std::string id = std::exchange(s.current_preset_id, {});
    settings.write([&](config::SettingsConfig& config) {
      std::erase_if(config.wallpaper.presets, [&](const auto& p) { return p.id == id; });
      if (config.wallpaper.default_preset_id == id) config.wallpaper.default_preset_id.reset();
    });
  } else if (kind == StyleKind::ToggleDefaultPreset) {
    if (s.current_preset_id.empty()) return;
    const std::string id = s.current_preset_id;
    settings.write([&](config::SettingsConfig& config) {
      if (config.wallpaper.default_preset_id == id) {
        config.wallpaper.default_preset_id.reset();
      } else {
        config.wallpaper.default_preset_id = id;
      }
    });
  } else if (kind == StyleKind::RemoveLayers) {
    s.layers.clear();
  } else if (kind == StyleKind::UseDesktopWallpaper) {
    // Known from an earlier fetch: use it now; otherwise the window's task
    // reads it from the daemon.
    if (s.desktop_wallpaper) set_background_image(wallpaper, *s.desktop_wallpaper);
  } else {
    apply_background_form_change(s, settings, change);
  }
}

}  // namespace

std::optional<config::GradientOption> gradient_preset(std::string_view id) {
  for (const auto& gradient : kGradients) {
    if (gradient.id == id) {
      return config::GradientOption{std::string(id), {std::string(gradient.from), std::string(gradient.to)},
                                    kGradientAngle};
    }
  }
  return std::nullopt;
}

void apply_option_change(EditorState& s, const CommandHooks& h, const SettingsAccess& settings,
                         const StyleChange& change) {
  const StyleKind kind = change.kind;
  // The text being typed takes its own style kinds first.
  if (s.text_editing && s.in_progress && restyles_typed_text(kind)) {
    annotations::apply_style(*s.in_progress, change);
  }
  h.finish_interaction();

  if (!s.selection.empty()) {
    AnnotationList list = s.annotations();
    bool changed = false;
    for (auto& annotation : list) {
      if (is_selected(s, window::annotation_id(annotation))) changed |= annotations::apply_style(annotation, change);
    }
    if (changed && list != s.annotations()) {
      h.record_step(std::move(list));
      h.rebuild_overlays();
      h.after_change();
    }
  }

  const bool tool_kind = kind == StyleKind::LastTool;
  const bool style_kind = store_style(s.style, change);
  if (tool_kind) {
    const auto index = change.index_value();
    if (index && *index < toolbar::kToolCount) select_tool(s, h, static_cast<EditorTool>(*index));
  } else if (kind == StyleKind::NumberStyle || kind == StyleKind::NumberStartValue) {
    AnnotationList relabelled = renumber_markers(s.annotations(), s.style);
    if (relabelled != s.annotations()) {
      s.history.replace_current(std::move(relabelled));
      h.rebuild_overlays();
    }
  } else if (!style_kind) {
    apply_wallpaper_kind(s, settings, change);
  }

  if (tool_kind || style_kind) {
    const editor::StyleDefaults style = s.style;
    const EditorTool tool = s.tool;
    settings.write([&](config::SettingsConfig& config) {
      write_preferences(style, config.editor);
      if (tool != EditorTool::Wallpaper) {
        config.editor.last_tool = std::string(toolbar::tool_info(static_cast<std::uint8_t>(tool)).id);
      }
    });
  }

  h.after_change();
  h.refresh_edge_color();
  h.relayout_layers();
  h.after_change();
}

std::uint64_t epoch_ms() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

}  // namespace marvokel::actions
