#include "app/config/WallpaperConfig.h"

#include <array>

#include <fmt/format.h>

#include "common/json/PathFields.h"

namespace marvokel::config {

namespace fields = json::fields;

using json::Json;
using namespace fields;

namespace {

const std::array<Field<WindowFrameSettings>, 1> kWindowFrame{{{"style", &WindowFrameSettings::style}}};

const std::array<Field<WallpaperPreset>, 9> kPreset{{
    {"id", &WallpaperPreset::id},
    {"name", &WallpaperPreset::name},
    // "gradient" comes here
    {"backgroundImage", &WallpaperPreset::background_image},
    {"backgroundBlur", &WallpaperPreset::background_blur},
    {"noise", &WallpaperPreset::noise},
    {"padding", &WallpaperPreset::padding},
    {"corners", &WallpaperPreset::corners},
    {"shadow", &WallpaperPreset::shadow},
    {"spacing", &WallpaperPreset::spacing},
    // then "windowFrame"
}};

// Reads one gradient key into `g`; keys a gradient does not have are skipped.
void read_gradient_key(GradientOption& g, const std::string& key, const Json& v, std::string_view where) {
  if (key == "id") {
    g.id = read_text(v, path(where, key));
  } else if (key == "colors") {
    const auto list_where = path(where, key);
    require_array(v, list_where);
    g.colors.clear();
    for (const Json& color : v) g.colors.push_back(read_text(color, list_where));
  } else if (key == "angle") {
    g.angle = read_number(v, path(where, key));
  }
}

GradientOption read_gradient(const Json& value, std::string_view where) {
  GradientOption g;
  for_each_member(value, where, [&](const std::string& key, const Json& v) { read_gradient_key(g, key, v, where); });
  return g;
}

template <typename Item, typename ReadItem>
std::vector<Item> read_list(const Json& value, std::string_view where, ReadItem read_item) {
  require_array(value, where);
  std::vector<Item> items;
  for (const Json& entry : value) items.push_back(read_item(entry));
  return items;
}

CustomBackground read_custom_background(const Json& value) {
  constexpr std::string_view where = "wallpaper.customBackgrounds";
  CustomBackground background;
  std::optional<std::string> type;
  const Json* data = nullptr;
  for_each_member(value, where, [&](const std::string& key, const Json& v) {
    if (key == "id") background.id = read_text(v, path(where, key));
    else if (key == "type") type = read_text(v, path(where, key));
    else if (key == "data") data = &v;
  });
  if (!type) throw ReadError(fmt::format("{}: a custom background has no \"type\"", where));
  if (!data) throw ReadError(fmt::format("{}: a custom background has no \"data\"", where));
  if (*type == "gradient") {
    background.data = read_gradient(*data, path(where, "data"));
  } else if (*type == "image") {
    ImageBackgroundData image;
    for_each_member(*data, path(where, "data"), [&](const std::string& key, const Json& v) {
      if (key == "imageUrl") image.image_url = read_text(v, path(where, "data.imageUrl"));
    });
    background.data = std::move(image);
  } else {
    throw ReadError(fmt::format("{}: unknown custom background type \"{}\"", where, *type));
  }
  return background;
}

WallpaperPreset read_preset(const Json& value) {
  constexpr std::string_view where = "wallpaper.presets";
  WallpaperPreset p;
  for_each_member(value, where, [&](const std::string& key, const Json& v) {
    const auto at = path(where, key);
    if (key == "gradient")
      p.gradient = v.is_null() ? std::nullopt : std::optional(read_gradient(v, at));
    else if (key == "windowFrame")
      p.window_frame = v.is_null() ? std::nullopt : std::optional(read_record<WindowFrameSettings>(v, at, kWindowFrame));
    else
      read_field<WallpaperPreset>(p, kPreset, key, v, where);
  });
  return p;
}

CustomGradient read_custom_gradient(const Json& value) {
  constexpr std::string_view where = "wallpaper.customGradients";
  CustomGradient g;
  for_each_member(value, where, [&](const std::string& key, const Json& v) {
    if (key == "name") g.name = read_text(v, path(where, key));
    else read_gradient_key(g.gradient, key, v, where);
  });
  return g;
}

void write_gradient_keys(Json& j, const GradientOption& g) {
  j["id"] = g.id;
  j["colors"] = g.colors;
  j["angle"] = g.angle;
}

Json write_gradient(const GradientOption& g) {
  Json j = Json::object();
  write_gradient_keys(j, g);
  return j;
}

Json write_custom_background(const CustomBackground& b) {
  Json j = Json::object();
  j["id"] = b.id;
  if (const auto* gradient = std::get_if<GradientOption>(&b.data)) {
    j["type"] = "gradient";
    j["data"] = write_gradient(*gradient);
  } else {
    j["type"] = "image";
    j["data"] = Json{{"imageUrl", std::get<ImageBackgroundData>(b.data).image_url}};
  }
  return j;
}

Json write_preset(const WallpaperPreset& p) {
  const std::span<const Field<WallpaperPreset>> scalars(kPreset);
  Json j = Json::object();
  write_fields(j, p, scalars.first(2));
  j["gradient"] = p.gradient ? write_gradient(*p.gradient) : Json(nullptr);
  write_fields(j, p, scalars.subspan(2));
  j["windowFrame"] = p.window_frame ? write_record<WindowFrameSettings>(*p.window_frame, kWindowFrame) : Json(nullptr);
  return j;
}

}  // namespace

WallpaperConfig read_wallpaper(const Json& value) {
  WallpaperConfig w;
  for_each_member(value, "wallpaper", [&](const std::string& key, const Json& v) {
    const auto where = path("wallpaper", key);
    if (key == "customBackgrounds") {
      w.custom_backgrounds = read_list<CustomBackground>(v, where, read_custom_background);
    } else if (key == "presets") {
      w.presets = read_list<WallpaperPreset>(v, where, read_preset);
    } else if (key == "customGradients") {
      if (v.is_null()) w.custom_gradients.reset();
      else w.custom_gradients = read_list<CustomGradient>(v, where, read_custom_gradient);
    } else if (key == "defaultPresetId") {
      w.default_preset_id = read_optional_text(v, where);
    }
  });
  return w;
}

Json write_wallpaper(const WallpaperConfig& w) {
  Json backgrounds = Json::array();
  for (const auto& b : w.custom_backgrounds) backgrounds.push_back(write_custom_background(b));
  Json presets = Json::array();
  for (const auto& p : w.presets) presets.push_back(write_preset(p));

  Json j = Json::object();
  j["customBackgrounds"] = std::move(backgrounds);
  j["presets"] = std::move(presets);
  if (w.custom_gradients) {
    Json gradients = Json::array();
    for (const auto& g : *w.custom_gradients) {
      Json entry = Json::object();
      write_gradient_keys(entry, g.gradient);
      entry["name"] = g.name;
      gradients.push_back(std::move(entry));
    }
    j["customGradients"] = std::move(gradients);
  } else {
    j["customGradients"] = nullptr;
  }
  j["defaultPresetId"] = field_value(w.default_preset_id);
  return j;
}

}  // namespace marvokel::config
