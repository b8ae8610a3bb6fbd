#include "app/editor/actions/BackgroundFormChanges.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "app/editor/window/EditorState.h"

namespace marvokel::actions {
namespace {

using editor::BackgroundForm;
using editor::StyleChange;
using editor::StyleKind;

constexpr std::size_t kMaxColors = 5;
constexpr std::size_t kMinColors = 2;
constexpr std::string_view kFallbackColor = "#3b82f6";

// A fresh form: a new background, or a copy of the entry with `id`.
BackgroundForm open_form(const config::SettingsConfig& settings, const std::optional<std::string>& id,
                         std::uint64_t token) {
  BackgroundForm form;
  form.open = true;
  form.token = token;
  if (!id) return form;
  for (const auto& entry : settings.wallpaper.custom_backgrounds) {
    if (entry.id != *id) continue;
    form.editing_id = entry.id;
    if (const auto* gradient = std::get_if<config::GradientOption>(&entry.data)) {
      form.colors = gradient->colors;
      form.angle = gradient->angle;
    } else {
      form.image_type = true;
      form.image_path = std::get<config::ImageBackgroundData>(entry.data).image_url;
    }
    return form;
  }
  // An id that names no entry still opens the form, as a new background.
  return form;
}

// A closed form that keeps the identity count going.
BackgroundForm closed_form(std::uint64_t token) {
  BackgroundForm form;
  form.token = token;
  return form;
}

config::CustomBackground entry_of(const BackgroundForm& form) {
  config::CustomBackground entry;
  entry.id = form.editing_id ? *form.editing_id : fmt::format("custom-{}", epoch_ms());
  if (form.image_type) {
    entry.data = config::ImageBackgroundData{form.image_path};
  } else {
    entry.data = config::GradientOption{entry.id, form.colors, form.angle};
  }
  return entry;
}

void save(editor::EditorState& s, const SettingsAccess& settings) {
  BackgroundForm& form = s.background_form;
  // The image it would save may still be on its way.
  if (s.background_pick_in_progress) return;
  if (form.image_type && form.image_path.empty()) return;  // "Save" is disabled then
  const config::CustomBackground entry = entry_of(form);
  settings.write([&](config::SettingsConfig& config) {
    auto& list = config.wallpaper.custom_backgrounds;
    const auto same = std::find_if(list.begin(), list.end(), [&](const auto& b) { return b.id == entry.id; });
    if (same != list.end()) {
      *same = entry;
    } else {
      list.push_back(entry);
    }
  });
  auto& wallpaper = s.wallpaper;
  if (wallpaper.padding == 0) wallpaper.padding = kPaddingWithBackdrop;
  if (const auto* gradient = std::get_if<config::GradientOption>(&entry.data)) {
    wallpaper.gradient = *gradient;
    wallpaper.background_image.reset();
  } else {
    wallpaper.background_image = std::get<config::ImageBackgroundData>(entry.data).image_url;
    wallpaper.gradient.reset();
  }
  if (form.preview) s.retired_images.push_back(std::move(form.preview));
  form = closed_form(form.token);
}

}  // namespace

const std::vector<std::string>& background_palette() {
  static const std::vector<std::string> palette{"#ef4444", "#f97316", "#f59e0b", "#84cc16", "#22c55e", "#14b8a6",
                                                "#06b6d4", "#0ea5e9", "#3b82f6", "#6366f1", "#8b5cf6", "#a855f7",
                                                "#d946ef", "#ec4899", "#f43f5e", "#1e293b"};
  return palette;
}

bool apply_background_form_change(editor::EditorState& s, const SettingsAccess& settings, const StyleChange& change) {
  BackgroundForm& form = s.background_form;
  switch (change.kind) {
    case StyleKind::OpenBackgroundEditor: {
      const auto* id = change.text_value();
      if (form.preview) s.retired_images.push_back(std::move(form.preview));
      form = open_form(settings.read(), id ? std::optional(*id) : std::nullopt, form.token + 1);
      return true;
    }
    case StyleKind::CloseBackgroundEditor:
      if (form.preview) s.retired_images.push_back(std::move(form.preview));
      form = closed_form(form.token);
      return true;
    case StyleKind::PickBackgroundImage: return true;
    case StyleKind::SaveBackground:
      if (form.open) save(s, settings);
      return true;
    default: break;
  }
  if (!form.open) {
    // Messages of a form that is no longer open change nothing.
    switch (change.kind) {
      case StyleKind::BackgroundType: case StyleKind::AddGradientColor: case StyleKind::SelectGradientColor:
      case StyleKind::GradientColorText: case StyleKind::RemoveGradientColor: case StyleKind::PickPaletteColor:
      case StyleKind::GradientAngle: return true;
      default: return false;
    }
  }
  auto& colors = form.colors;
  switch (change.kind) {
    case StyleKind::BackgroundType: {
      const auto* value = change.text_value();
      form.image_type = value && *value == "image";
      return true;
    }
    case StyleKind::AddGradientColor: {
      if (colors.size() >= kMaxColors) return true;
      const auto& palette = background_palette();
      const auto unused = std::find_if(palette.begin(), palette.end(), [&](const std::string& c) {
        return std::find(colors.begin(), colors.end(), c) == colors.end();
      });
      colors.push_back(unused != palette.end() ? *unused : std::string(kFallbackColor));
      return true;
    }
    case StyleKind::SelectGradientColor: {
      const auto index = change.index_value();
      if (!index || *index >= colors.size()) return true;
      form.selected = form.selected == *index ? std::nullopt : std::optional(*index);
      return true;
    }
    case StyleKind::GradientColorText: {
      const auto* value = change.indexed_text_value();
      if (value && value->index < colors.size()) colors[value->index] = value->text;
      return true;
    }
    case StyleKind::RemoveGradientColor: {
      const auto index = change.index_value();
      if (!index || *index >= colors.size() || colors.size() <= kMinColors) return true;
      colors.erase(colors.begin() + static_cast<std::ptrdiff_t>(*index));
      form.selected.reset();
      return true;
    }
    case StyleKind::PickPaletteColor: {
      const auto* hex = change.text_value();
      if (!hex || !form.selected || *form.selected >= colors.size()) return true;
      colors[*form.selected] = *hex;
      return true;
    }
    case StyleKind::GradientAngle: {
      const auto value = change.number_value();
      if (value && std::isfinite(*value)) form.angle = std::clamp(std::round(*value), 0.0, 360.0);
      return true;
    }
    default: return false;
  }
}

}  // namespace marvokel::actions
