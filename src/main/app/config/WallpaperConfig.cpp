#include "app/config/WallpaperConfig.h"

#include <fmt/format.h>

#include "app/config/JsonFields.h"

namespace marvokel::config {

using json::Json;
using namespace fields;

namespace {

// Reads one gradient key into `g`; false for keys a gradient does not have.
bool read_gradient_key(GradientOption& g, const std::string& key, const Json& v, std::string_view where) {
  if (key == "id") {
    g.id = read_text(v, path(where, key));
  } else if (key == "colors") {
    const auto list_where = path(where, key);
    if (!v.is_array()) throw ReadError(fmt::format("{}: expected an array, found {}", list_where, v.type_name()));
    g.colors.clear();
    for (const Json& color : v) g.colors.push_back(read_text(color, list_where));
  } else if (key == "angle") {
    g.angle = read_number(v, path(where, key));
  } else {
    return false;
  }
  return true;
}

GradientOption read_gradient(const Json& value, std::string_view where) {
  GradientOption g;
  for_each_member(value, where, [&](const std::string& key, const Json& v) { read_gradient_key(g, key, v, where); });
  return g;
}

template <typename Item, typename ReadItem>
std::vector<Item> read_list(const Json& value, std::string_view where, ReadItem read_item) {
  if (!value.is_array()) throw ReadError(fmt::format("{}: expected an array, found {}", where, value.type_name()));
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

std::optional<double> read_optional_number(const Json& v, std::string_view where) {
  if (v.is_null()) return std::nullopt;
  return read_number(v, where);
}

WallpaperPreset read_preset(const Json& value) {
  constexpr std::string_view where = "wallpaper.presets";
  WallpaperPreset p;
  for_each_member(value, where, [&](const std::string& key, const Json& v) {
    const auto at = path(where, key);
    if (key == "id") p.id = read_text(v, at);
    else if (key == "name") p.name = read_text(v, at);
    else if (key == "gradient") p.gradient = v.is_null() ? std::nullopt : std::optional(read_gradient(v, at));
    else if (key == "backgroundImage") p.background_image = read_optional_text(v, at);
    else if (key == "backgroundBlur") p.background_blur = read_optional_number(v, at);
    else if (key == "noise") p.noise = read_optional_number(v, at);
    else if (key == "padding") p.padding = read_number(v, at);
    else if (key == "corners") p.corners = read_number(v, at);
    else if (key == "shadow") p.shadow = read_number(v, at);
    else if (key == "spacing") p.spacing = read_optional_number(v, at);
    else if (key == "windowFrame") {
      if (v.is_null()) {
        p.window_frame.reset();
      } else {
        WindowFrameSettings frame;
        for_each_member(v, at, [&](const std::string& k, const Json& style) {
          if (k == "style") frame.style = read_text(style, path(at, k));
        });
        p.window_frame = std::move(frame);
      }
    }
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
  Json j = Json::object();
  j["id"] = p.id;
  j["name"] = p.name;
  j["gradient"] = p.gradient ? write_gradient(*p.gradient) : Json(nullptr);
  j["backgroundImage"] = or_null(p.background_image);
  j["backgroundBlur"] = or_null(p.background_blur);
  j["noise"] = or_null(p.noise);
  j["padding"] = p.padding;
  j["corners"] = p.corners;
  j["shadow"] = p.shadow;
  j["spacing"] = or_null(p.spacing);
  j["windowFrame"] = p.window_frame ? Json{{"style", p.window_frame->style}} : Json(nullptr);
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
  j["defaultPresetId"] = or_null(w.default_preset_id);
  return j;
}

}  // namespace marvokel::config
